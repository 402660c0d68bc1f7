// The bar under a list while something is selected: the count, the pane's action, copy, delete, deselect.
import { ChangeDetectionStrategy, Component, input, output } from '@angular/core';
import { ToolButton } from './tool-button';

@Component({
  selector: 'app-selection-bar',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ToolButton],
  template: `
    <div class="selection-bar" data-testid="selection-bar">
      <span class="count">{{ count() }} {{ count() > 1 ? 'sélectionnés' : 'sélectionné' }}</span>
      <span class="spacer"></span>
      @if (fileCount() > 0) {
        <app-tool-button
          [icon]="actionIcon()"
          [label]="fileCount() < count() ? actionLabel() + ' les fichiers' : actionLabel()"
          (pressed)="action.emit()"
        />
      }
      @if (writable()) {
        <app-tool-button icon="copy" [label]="copyLabel()" (pressed)="copy.emit()" />
        <app-tool-button icon="trash" label="Supprimer" [danger]="true" (pressed)="remove.emit()" />
      }
      <app-tool-button icon="close" label="Désélectionner" (pressed)="clear.emit()" />
    </div>
  `,
})
export class SelectionBar {
  readonly count = input.required<number>();
  readonly fileCount = input.required<number>();
  readonly writable = input(true);
  readonly actionIcon = input('download');
  readonly actionLabel = input('Télécharger');
  readonly copyLabel = input('Copier');
  readonly clear = output<void>();
  readonly action = output<void>();
  readonly copy = output<void>();
  readonly remove = output<void>();
}

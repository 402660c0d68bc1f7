// A small button with an icon and a label; the label is also its title and accessible name.
import { ChangeDetectionStrategy, Component, input, output } from '@angular/core';
import { Icon } from '../../core/controls/icon';

@Component({
  selector: 'app-tool-button',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon],
  template: `
    <button
      type="button"
      class="tool-button"
      [class.danger]="danger()"
      [class.accent]="accent()"
      [disabled]="disabled()"
      [attr.title]="label()"
      [attr.aria-label]="label()"
      (click)="pressed.emit($event)"
    >
      @if (icon(); as name) {
        <app-icon [name]="name" [size]="13" />
      }
      <span>{{ label() }}</span>
    </button>
  `,
})
export class ToolButton {
  readonly icon = input<string>();
  readonly label = input.required<string>();
  readonly danger = input(false);
  readonly accent = input(false);
  readonly disabled = input(false);
  readonly pressed = output<MouseEvent>();
}

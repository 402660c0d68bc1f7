// The bar under a list while something is selected: the count, the pane's action, copy, delete, deselect.
import { ChangeDetectionStrategy, Component, computed, inject, input, output } from '@angular/core';
import { I18nService } from '../../core/i18n/i18n.service';
import { ToolButton } from './tool-button';

@Component({
  selector: 'app-selection-bar',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ToolButton],
  template: `
    <div class="selection-bar" data-testid="selection-bar">
      <span class="count" data-testid="selection-count">{{ countText() }}</span>
      <span class="spacer"></span>
      @if (fileCount() > 0) {
        <app-tool-button
          data-testid="selection-action"
          [icon]="actionIcon()"
          [label]="actionText()"
          [accent]="true"
          (pressed)="action.emit()"
        />
      }
      @if (writable()) {
        <app-tool-button data-testid="selection-copy" icon="copy" [label]="copyText()" (pressed)="copy.emit()" />
        <app-tool-button
          data-testid="selection-delete"
          icon="trash-2"
          [label]="t('delete')"
          [danger]="true"
          (pressed)="remove.emit()"
        />
      }
      <app-tool-button data-testid="selection-clear" icon="x" [label]="t('clear')" (pressed)="clear.emit()" />
    </div>
  `,
  styles: `
    /* It takes its room once a double-click can no longer be under way: taking it at once moved the rows above it,
       so a double-click on a row near the list's foot had its second click land on the bar. */
    :host {
      display: block;
      animation: selection-bar-in 0s 500ms backwards;
    }
    @keyframes selection-bar-in {
      from {
        height: 0;
        overflow: hidden;
      }
    }
    /* Its buttons read their labels against this width: a narrow pane shows them as icons, never cut off. */
    .selection-bar {
      container: selection-bar / inline-size;
      display: flex;
      align-items: center;
      gap: var(--space-2xs);
      min-height: 32px;
      padding: var(--space-2xs) var(--space-xs);
      border-top: 1px solid var(--border);
      background: var(--elev-1);
      font-size: 12px;
    }
    .count {
      padding: 0 var(--space-2xs);
      color: var(--text);
      font-weight: 600;
      white-space: nowrap;
    }
    .spacer {
      flex: 1;
    }
  `,
})
export class SelectionBar {
  readonly #i18n = inject(I18nService);

  readonly count = input.required<number>();
  readonly fileCount = input.required<number>();
  readonly writable = input(true);
  readonly actionIcon = input('download');
  /** Defaults to "Télécharger". */
  readonly actionLabel = input<string>();
  /** Defaults to "Copier". */
  readonly copyLabel = input<string>();
  readonly clear = output<void>();
  readonly action = output<void>();
  readonly copy = output<void>();
  readonly remove = output<void>();

  protected readonly countText = computed(() => this.t(this.count() > 1 ? 'many' : 'one', { count: this.count() }));
  protected readonly actionText = computed(() => {
    const label = this.actionLabel() ?? this.t('download');
    // Only the files among the selection go: the label says so when folders are selected too.
    return this.fileCount() < this.count() ? this.t('filesOnly', { what: label }) : label;
  });
  protected readonly copyText = computed(() => this.copyLabel() ?? this.t('copy'));

  protected t(key: string, params?: Record<string, unknown>): string {
    return this.#i18n.t(`explorer.files.selection.${key}`, params);
  }
}

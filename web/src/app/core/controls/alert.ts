// A small framed message inside a pane; the caller's content is the text.
import { ChangeDetectionStrategy, Component, input } from '@angular/core';
import { Icon } from './icon';

@Component({
  selector: 'app-alert',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon],
  host: {
    class: 'alert',
    '[class.error]': "variant() === 'error'",
    '[attr.role]': "variant() === 'error' ? 'alert' : 'status'",
  },
  template: `
    <app-icon [name]="variant() === 'error' ? 'alert-circle' : 'info'" [size]="14" />
    <div class="body"><ng-content /></div>
  `,
  styles: `
    :host {
      display: flex;
      align-items: flex-start;
      gap: var(--space-xs);
      padding: var(--space-xs) var(--space-sm);
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: var(--surface);
      color: var(--text-muted);
      font-size: 12px;
    }
    :host(.error) {
      border-color: color-mix(in srgb, var(--danger) 40%, transparent);
      color: var(--danger);
    }
    .body {
      min-width: 0;
      overflow-wrap: anywhere;
    }
  `,
})
export class Alert {
  readonly variant = input<'info' | 'error'>('info');
}

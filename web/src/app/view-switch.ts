// The status bar's two view tabs: the explorer and the Tornel screen. Their names are fixed French, like the bar's
// other marks.
import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { TornelView } from './workbench/dock/tornel-view';

@Component({
  selector: 'app-view-switch',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { role: 'tablist', 'data-testid': 'view-switch' },
  template: `
    <button
      type="button"
      role="tab"
      data-testid="view-explorer"
      [attr.aria-selected]="!view.open()"
      [class.on]="!view.open()"
      (click)="view.hide()"
    >
      Explorateur
    </button>
    <button
      type="button"
      role="tab"
      data-testid="view-tornel"
      [attr.aria-selected]="view.open()"
      [class.on]="view.open()"
      (click)="view.show()"
    >
      Tornel
    </button>
  `,
  styles: `
    :host {
      display: inline-flex;
      gap: 2px;
      padding: 2px;
      border-radius: var(--radius-sm);
      background: var(--surface-hover);
    }
    button {
      padding: 1px 10px;
      border: 0;
      border-radius: var(--radius-sm);
      background: none;
      color: var(--text-muted);
      cursor: pointer;
      font-size: 12px;
    }
    button.on {
      background: var(--elev-2, var(--surface));
      color: var(--text);
    }
  `,
})
export class ViewSwitch {
  protected readonly view = inject(TornelView);
}

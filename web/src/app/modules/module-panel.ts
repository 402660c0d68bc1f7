// The dock's Modules panel: one collapsible card per rendered view, drawn natively. Every text a module gave is
// interpolated, never bound as markup.
import { ChangeDetectionStrategy, Component, Injectable, inject, signal } from '@angular/core';
import { Icon } from '../core/controls/icon';
import { I18nService } from '../core/i18n/i18n.service';
import { ModuleHost } from './module-host';
import { gaugePercent } from './module-view';

/** Cards the user folded, by panel id, for the page's life: closing the panel or a new render keeps them folded. */
@Injectable({ providedIn: 'root' })
export class FoldedCards {
  readonly ids = signal<ReadonlySet<string>>(new Set());
}

@Component({
  selector: 'app-module-panel',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon],
  template: `
    @for (panel of host.panelViews(); track panel.panelId) {
      <section class="card" data-testid="module-card" [attr.data-module]="panel.slug">
        <button
          type="button"
          class="head"
          [attr.aria-expanded]="!collapsed().has(panel.panelId)"
          [attr.title]="t(collapsed().has(panel.panelId) ? 'expand' : 'collapse')"
          (click)="toggle(panel.panelId)"
        >
          <span class="chevron" [class.open]="!collapsed().has(panel.panelId)"
            ><app-icon name="chevron-right" [size]="14"
          /></span>
          <app-icon name="layout-grid" [size]="14" />
          <span class="title" data-testid="module-card-title">{{ panel.title }}</span>
          <span class="name">{{ panel.moduleName }}</span>
        </button>
        @if (!collapsed().has(panel.panelId)) {
          <div class="body">
            @for (section of panel.view.sections; track $index) {
              <div class="section" data-testid="module-section">
                @if (section.title !== undefined) {
                  <h3 class="section-title">{{ section.title }}</h3>
                }
                @if (section.text !== undefined) {
                  <p class="text">{{ section.text }}</p>
                }
                @for (stat of section.stats ?? []; track $index) {
                  <div class="stat" [class.warn]="stat.warn === true" data-testid="module-stat">
                    <div class="stat-line">
                      <span class="label">{{ stat.label }}</span>
                      <span class="value data">{{ stat.value }}</span>
                    </div>
                    @if (stat.ratio !== undefined) {
                      <div class="gauge" data-testid="module-gauge">
                        <div class="fill" [style.width.%]="gauge(stat.ratio)"></div>
                      </div>
                    }
                  </div>
                }
                @if (section.table; as table) {
                  <table class="table">
                    <thead>
                      <tr>
                        @for (header of table.headers; track $index) {
                          <th>{{ header }}</th>
                        }
                      </tr>
                    </thead>
                    <tbody>
                      @for (row of table.rows; track $index) {
                        <tr>
                          @for (cell of row; track $index) {
                            <td class="data">{{ cell }}</td>
                          }
                        </tr>
                      }
                    </tbody>
                  </table>
                }
              </div>
            }
          </div>
        }
      </section>
    } @empty {
      <div class="empty" data-testid="modules-empty">
        <app-icon name="layout-grid" [size]="26" />
        <p>{{ t('empty') }}</p>
        <p class="hint">{{ t('emptyHint') }}</p>
      </div>
    }
  `,
  styles: `
    :host {
      display: block;
      height: 100%;
      overflow: auto;
      padding: var(--space-sm);
    }
    .card {
      margin-bottom: var(--space-sm);
      border: 1px solid var(--border);
      border-radius: var(--radius-md);
      background: var(--surface);
    }
    .head {
      display: flex;
      align-items: center;
      gap: var(--space-xs);
      width: 100%;
      padding: var(--space-xs) var(--space-sm);
      border: 0;
      background: none;
      color: var(--text);
      text-align: left;
      cursor: pointer;
    }
    .chevron {
      display: inline-flex;
      transition: transform 120ms;
    }
    .chevron.open {
      transform: rotate(90deg);
    }
    .title {
      font-weight: 600;
    }
    .name,
    .hint {
      color: var(--text-muted);
      font-size: 12px;
    }
    .body {
      padding: 0 var(--space-sm) var(--space-sm);
    }
    .section-title {
      margin: var(--space-sm) 0 var(--space-xs);
      font-size: 12px;
      text-transform: uppercase;
      color: var(--text-muted);
    }
    .text {
      margin: var(--space-xs) 0;
      white-space: pre-wrap;
    }
    .stat {
      margin: var(--space-xs) 0;
    }
    .stat-line {
      display: flex;
      justify-content: space-between;
      gap: var(--space-sm);
    }
    .stat.warn .value {
      color: var(--warning);
    }
    .gauge {
      height: 4px;
      margin-top: 2px;
      border-radius: 2px;
      background: var(--border);
      overflow: hidden;
    }
    .fill {
      height: 100%;
      background: var(--accent);
    }
    .stat.warn .fill {
      background: var(--warning);
    }
    .table {
      width: 100%;
      border-collapse: collapse;
      font-size: 12px;
    }
    .table th,
    .table td {
      padding: 2px var(--space-xs);
      text-align: left;
    }
    .empty {
      display: flex;
      flex-direction: column;
      align-items: center;
      gap: var(--space-xs);
      padding: var(--space-lg);
      color: var(--text-muted);
      text-align: center;
    }
    .empty p {
      margin: 0;
    }
  `,
})
export class ModulePanel {
  protected readonly host = inject(ModuleHost);
  readonly #i18n = inject(I18nService);
  protected readonly collapsed = inject(FoldedCards).ids;

  protected t(key: string): string {
    return this.#i18n.t(`modules.panel.${key}`);
  }

  protected gauge(ratio: number): number {
    return gaugePercent(ratio);
  }

  protected toggle(panelId: string): void {
    this.collapsed.update((set) => {
      const next = new Set(set);
      if (!next.delete(panelId)) next.add(panelId);
      return next;
    });
  }
}

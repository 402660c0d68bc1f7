// The focused tab's recent external edits, floating over the explorer: each row says whether the last save was sent
// (and when), is still awaited, or failed, with a stop button. A quiet row hides 10 s after its last news; a failed
// one stays until stopped.
import { ChangeDetectionStrategy, Component, DestroyRef, computed, effect, inject, signal } from '@angular/core';
import { Icon } from '../../core/controls/icon';
import type { TextParams } from '../../core/i18n/dictionary';
import { I18nService } from '../../core/i18n/i18n.service';
import { TabSessions } from '../../sessions/tab-sessions';
import { EDIT_ROW_SHOWN_MS, RemoteEditTracker, type EditSessionRow } from './remote-edit-tracker';

/** "HH:MM:SS" on the 24-hour clock. */
export function syncTime(at: number): string {
  return new Date(at).toLocaleTimeString('fr-FR', { hour: '2-digit', minute: '2-digit', second: '2-digit', hour12: false });
}

export function editRowShown(row: EditSessionRow, now: number): boolean {
  return row.status === 'error' || now - row.lastActivity < EDIT_ROW_SHOWN_MS;
}

@Component({
  selector: 'app-remote-edit-bar',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon],
  template: `
    @if (shown().length > 0) {
      <section class="bar" data-testid="edit-bar" [attr.aria-label]="t('label')">
        <header class="head">{{ t('title') }}</header>
        @for (row of shown(); track row) {
          <div class="row" data-testid="edit-row" [class.failed]="row.status === 'error'">
            <span class="dot" [class.synced]="row.status === 'synced'" [class.error]="row.status === 'error'"></span>
            <span class="name" [title]="row.remotePath">{{ row.name }}</span>
            <span class="state" data-testid="edit-state">{{ stateText(row) }}</span>
            <button
              type="button"
              class="stop"
              data-testid="edit-stop"
              [title]="t('stop')"
              [attr.aria-label]="t('stopNamed', { name: row.name })"
              (click)="stop(row)"
            >
              <app-icon name="x" [size]="12" />
            </button>
          </div>
        }
      </section>
    }
  `,
  styles: `
    :host {
      position: fixed;
      right: var(--space-md);
      bottom: 36px;
      z-index: 40;
      max-width: min(420px, 60vw);
    }
    .bar {
      display: flex;
      flex-direction: column;
      gap: 2px;
      padding: var(--space-xs) var(--space-sm);
      border: 1px solid var(--border);
      border-radius: 8px;
      background: var(--elev-2);
      box-shadow: var(--shadow-md);
      font-size: 12px;
    }
    .head {
      color: var(--text-muted);
      font-weight: 600;
    }
    .row {
      display: flex;
      align-items: center;
      gap: var(--space-xs);
      min-width: 0;
      border-radius: 4px;
    }
    .row.failed {
      background: var(--danger-bg);
    }
    .dot {
      flex: none;
      width: 8px;
      height: 8px;
      border-radius: 50%;
      background: var(--text-faint);
    }
    .dot.synced {
      background: var(--success);
    }
    .dot.error {
      background: var(--danger);
    }
    .name {
      flex: none;
      max-width: 40%;
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
    .state {
      flex: 1;
      min-width: 0;
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
      color: var(--text-muted);
    }
    .stop {
      flex: none;
      display: inline-flex;
      padding: 2px;
      border: 0;
      background: none;
      color: inherit;
      cursor: pointer;
    }
  `,
})
export class RemoteEditBar {
  readonly #tabs = inject(TabSessions);
  readonly #i18n = inject(I18nService);
  readonly #now = signal(Date.now());

  readonly #tracker = computed(() => this.#tabs.focused().service(RemoteEditTracker));
  readonly shown = computed(() => {
    const now = this.#now();
    return (this.#tracker()?.sessions() ?? []).filter((row) => editRowShown(row, now));
  });

  constructor() {
    // Once a second while any session exists, so quiet rows leave on time.
    let timer: ReturnType<typeof setInterval> | null = null;
    effect(() => {
      const any = (this.#tracker()?.sessions().length ?? 0) > 0;
      this.#now.set(Date.now());
      if (any && timer === null) timer = setInterval(() => this.#now.set(Date.now()), 1000);
      if (!any && timer !== null) {
        clearInterval(timer);
        timer = null;
      }
    });
    inject(DestroyRef).onDestroy(() => {
      if (timer !== null) clearInterval(timer);
    });
  }

  stateText(row: EditSessionRow): string {
    if (row.status === 'error') return row.error ?? '';
    if (row.status === 'synced' && row.lastSync !== null) return this.t('sentAt', { when: syncTime(row.lastSync) });
    return this.t('waiting');
  }

  stop(row: EditSessionRow): void {
    void this.#tracker()?.stop(row);
  }

  protected t(key: string, params?: TextParams): string {
    return this.#i18n.t(`tools.edit.${key}`, params);
  }
}

// The Runs panel: what is running, then the history of hand runs and of the passes the watch read from the logs.
import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { PANEL_STYLES } from './panel-styles';
import { Icon } from '../core/controls/icon';
import { SKIP_CODE } from './crontab-model';
import type { HistoryRow } from './card-trace';
import { clockText, durationText } from './console-text';
import { TornelPageState } from './tornel-page-state';
import { TornelWatch } from './tornel-watch';

@Component({
  selector: 'app-tornel-runs-panel',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon],
  host: { 'data-testid': 'tornel-runs' },
  template: `
    @for (run of runningRows(); track run.id) {
      <div class="running" data-testid="tornel-running">
        <span class="spin" aria-hidden="true"></span>
        <span class="name">{{ run.name }}</span>
        <span class="muted">{{ run.elapsed }}</span>
        <button type="button" (click)="state.stop(run.scriptPath)">{{ state.t('card.stop') }}</button>
      </div>
    }
    @if (rows().length === 0 && runningRows().length === 0) {
      <p class="muted">{{ swept() ? state.t('history.nothingRan') : state.t('history.loadingRuns') }}</p>
    }
    <ul>
      @for (row of rows(); track row.id) {
        <li
          data-testid="tornel-history-row"
          [attr.data-state]="row.state"
          [class.selected]="row.id === state.selectedRun()"
          (click)="row.auto ? null : state.showRun(row.id)"
        >
          <app-icon
            class="mark"
            [attr.data-state]="row.state"
            [name]="row.state === 'ok' ? 'circle-check' : 'circle-x'"
            [size]="12"
          />
          <span class="name">{{ row.name }}</span>
          @if (row.rehearsal) {
            <span class="tag">{{ state.t('history.rehearsal') }}</span>
          }
          @if (row.auto) {
            <app-icon class="tag" name="clock" [size]="11" />
          }
          <span class="muted">{{ label(row) }}</span>
          <span class="muted">{{ row.duration }}</span>
          <span class="muted">{{ when(row.at) }}</span>
        </li>
      }
    </ul>
  `,
  styles: [
    PANEL_STYLES,
    `
      ul {
        margin: 0;
        padding: 0;
        list-style: none;
      }
      li,
      .running {
        display: flex;
        flex-wrap: wrap;
        gap: 6px;
        padding: 3px 0;
        cursor: default;
      }
      li.selected {
        background: var(--state-selected);
      }
      .mark[data-state='ok'] {
        color: var(--success, #30a46c);
      }
      .mark[data-state='failed'] {
        color: var(--danger, #e5484d);
      }
      .tag {
        padding: 0 4px;
        border: 1px solid var(--border);
        border-radius: 4px;
      }
    `,
  ],
})
export class TornelRunsPanel {
  protected readonly state = inject(TornelPageState);
  readonly #watch = inject(TornelWatch);

  protected readonly swept = computed(() => {
    const session = this.state.session();
    return session ? this.#watch.swept(session.id) : true;
  });

  protected readonly runningRows = computed(() => {
    const now = this.state.now();
    return this.state
      .sessionRuns()
      .filter((run) => run.code === undefined)
      .map((run) => ({ ...run, elapsed: durationText(Math.max(0, now - run.startedAt)) }));
  });

  readonly rows = this.state.history;

  protected label(row: HistoryRow): string {
    if (row.code === SKIP_CODE) return this.state.t('history.skipped');
    if (row.state === 'ok') return this.state.t('history.ranFine');
    if (row.state === 'cancelled') return this.state.t('history.stopped');
    return this.state.t('history.failedCode', { code: row.code ?? 0 });
  }

  protected when(at: number): string {
    const date = new Date(at);
    const today = new Date(this.state.now());
    const two = (n: number) => String(n).padStart(2, '0');
    if (date.toDateString() === today.toDateString()) return clockText(at);
    const yesterday = new Date(today);
    yesterday.setDate(today.getDate() - 1);
    if (date.toDateString() === yesterday.toDateString())
      return this.state.t('history.yesterday', { when: clockText(at) });
    const day = `${two(date.getDate())}/${two(date.getMonth() + 1)}`;
    return date.getFullYear() === today.getFullYear()
      ? `${day} ${clockText(at)}`
      : `${day}/${two(date.getFullYear() % 100)} ${clockText(at)}`;
  }
}

// The Runs panel: its filter, what is running, then the history of hand runs and of the passes the watch read from
// the logs, down to the floor below which the logs were trimmed.
import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { PANEL_STYLES } from './panel-styles';
import { Icon } from '../core/controls/icon';
import { Skeleton } from '../core/controls/skeleton';
import { SKIP_CODE } from './crontab-model';
import type { HistoryRow } from './card-trace';
import { clockText, durationText, shortDateText } from './console-text';
import { editedRows, filterHistory, historyFloor } from './history-filter';
import { TornelPageState } from './tornel-page-state';
import { TornelWatch } from './tornel-watch';

@Component({
  selector: 'app-tornel-runs-panel',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon, Skeleton],
  host: { 'data-testid': 'tornel-runs' },
  template: `
    <div class="filter-bar">
      <button
        type="button"
        class="toggle"
        data-testid="tornel-runs-filter-toggle"
        [attr.aria-pressed]="filterOpen()"
        [attr.title]="filterOpen() ? state.t('page.filterClose') : state.t('history.filterRuns')"
        [attr.aria-label]="filterOpen() ? state.t('page.filterClose') : state.t('history.filterRuns')"
        (click)="toggleFilter()"
      >
        <app-icon [name]="filterOpen() ? 'x' : 'search'" [size]="12" />
      </button>
      @if (filterOpen()) {
        <input
          class="filter"
          data-testid="tornel-runs-filter"
          [attr.aria-label]="state.t('history.filterRuns')"
          [placeholder]="state.t('history.filterRuns')"
          [value]="filterText()"
          (input)="filterText.set($any($event.target).value)"
          (keydown.escape)="onEscape($event)"
        />
        <button
          type="button"
          class="chip"
          data-testid="tornel-runs-failed"
          [attr.aria-pressed]="onlyFailed()"
          [class.on]="onlyFailed()"
          (click)="onlyFailed.set(!onlyFailed())"
        >
          {{ state.t('history.onlyFailed') }}
        </button>
        @if (filtering()) {
          <span class="muted" data-testid="tornel-runs-count">{{
            state.t('page.filterCount', { shown: rows().length, total: allRows().length })
          }}</span>
        }
      }
    </div>
    @if (state.alert(); as alert) {
      <p class="alert" data-testid="tornel-runs-alert">
        {{ state.t('server.alertShort', { what: alert.label, value: alert.pct }) }}
      </p>
    }
    @for (run of runningRows(); track run.id) {
      <div class="running" data-testid="tornel-running">
        <span class="spin" aria-hidden="true"></span>
        <span class="name">{{ run.name }}</span>
        <span class="muted">{{ run.elapsed }}</span>
        <button type="button" (click)="state.stop(run.scriptPath)">{{ state.t('card.stop') }}</button>
      </div>
    }
    @if (!swept()) {
      <ul class="placeholders" role="status" [attr.aria-label]="state.t('history.loadingRuns')">
        @for (slot of placeholders; track slot) {
          <li><app-skeleton height="14px" width="100%" radius="4px" /></li>
        }
      </ul>
    } @else if (rows().length === 0 && filtering()) {
      <p class="muted" data-testid="tornel-runs-none">{{ state.t('history.noRunMatches') }}</p>
    } @else if (rows().length === 0 && runningRows().length === 0) {
      <p class="muted" data-testid="tornel-runs-none">{{ state.t('history.nothingRan') }}</p>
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
          @if (edited().has(row.id)) {
            <span class="tag" data-testid="tornel-row-edited" [attr.title]="state.t('history.scriptEditedWhy')">{{
              state.t('history.scriptEdited')
            }}</span>
          }
          @if (row.rehearsal) {
            <span class="tag">{{ state.t('history.rehearsal') }}</span>
          }
          @if (row.auto) {
            <app-icon class="tag" name="clock" [size]="11" />
          }
          <span class="muted">{{ label(row) }}</span>
          <span class="muted">{{ row.duration }}</span>
          @if (row.state === 'failed') {
            <span class="code" data-testid="tornel-row-code">{{
              state.t('history.code', { code: row.code ?? 0 })
            }}</span>
          }
          <span class="muted">{{ when(row.at) }}</span>
          @if (canRerun(row)) {
            <button
              type="button"
              class="rerun"
              data-testid="tornel-rerun"
              [attr.title]="state.t('history.rerun')"
              [attr.aria-label]="state.t('history.rerun')"
              (click)="rerun($event, row)"
            >
              <app-icon name="rotate-ccw" [size]="11" />
            </button>
          }
        </li>
      }
    </ul>
    @if (floor(); as since) {
      <p class="muted floor" data-testid="tornel-runs-floor">{{ state.t('history.historyFloor', { since }) }}</p>
    }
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
      .alert {
        margin: 4px 0;
        color: var(--danger, #e5484d);
      }
      .filter-bar {
        display: flex;
        gap: 6px;
        align-items: center;
        margin-bottom: 4px;
      }
      .filter {
        flex: 1;
        min-width: 0;
      }
      .chip.on {
        background: var(--state-selected);
      }
      .floor {
        margin-top: 8px;
      }
      .code {
        color: var(--danger, #e5484d);
      }
      .rerun {
        margin-left: auto;
        padding: 0 4px;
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

  protected readonly placeholders = [0, 1, 2, 3, 4, 5];
  protected readonly filterOpen = signal(false);
  protected readonly filterText = signal('');
  protected readonly onlyFailed = signal(false);
  protected readonly filtering = computed(() => this.filterText().trim() !== '' || this.onlyFailed());

  protected readonly allRows = this.state.history;
  readonly rows = computed(() =>
    filterHistory(this.allRows(), { text: this.filterText(), onlyFailed: this.onlyFailed() }),
  );
  /** Marked over the whole history: a filter does not change which run came before. */
  protected readonly edited = computed(() => editedRows(this.allRows()));
  readonly #listed = computed(() => new Set(this.state.scripts().map((script) => script.path)));
  protected readonly floor = computed(() => {
    const at = historyFloor(this.allRows());
    return at === null ? null : shortDateText(at);
  });

  protected toggleFilter(): void {
    if (this.filterOpen()) this.#closeFilter();
    else this.filterOpen.set(true);
  }

  /** Escape empties the field first, then closes the filter. */
  protected onEscape(event: Event): void {
    event.stopPropagation();
    if (this.filterText() !== '') this.filterText.set('');
    else this.#closeFilter();
  }

  #closeFilter(): void {
    this.filterOpen.set(false);
    this.filterText.set('');
    this.onlyFailed.set(false);
  }

  /** A row's script runs again by hand while the root still lists it. */
  protected canRerun(row: HistoryRow): boolean {
    return this.state.canExecute() && this.#listed().has(row.scriptPath);
  }

  protected rerun(event: Event, row: HistoryRow): void {
    event.stopPropagation();
    const script = this.state.scripts().find((each) => each.path === row.scriptPath);
    if (script) void this.state.run(script);
  }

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

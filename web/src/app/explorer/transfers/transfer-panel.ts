// The transfers of every tab of the window in one list: progress, speed, check state, and the buttons that stop,
// resume and clear them.
import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  type ElementRef,
  computed,
  effect,
  inject,
  viewChild,
} from '@angular/core';
import { Icon } from '../../core/controls/icon';
import type { TextParams } from '../../core/i18n/dictionary';
import { I18nService } from '../../core/i18n/i18n.service';
import { TabBarModel } from '../../sessions/tab-bar-model';
import { toneOf } from '../../sessions/tab-order';
import { keyText } from '../../core/shortcuts/shortcut-registry';
import { shownName } from '../../core/shown-name';
import { ScrollKeeper } from '../shared/scroll-keeper';
import { rowWindow } from '../shared/virtual-window';
import { isUnderway, type TransferRecord } from './transfer-record';
import { DIRECTION_ICONS, progressPercent, routeLine, startedText, statusText, verifyHint } from './transfer-row';
import { WindowTransfers, type TransferRow } from './window-transfers';

/** The shortcut that stops the focused tab's transfers. */
export const CANCEL_TRANSFERS_KEYS = 'mod+.';

/** Every row has this height, so a queue of thousands draws only the rows in view. */
export const TRANSFER_ROW_HEIGHT = 56;

interface RowView {
  readonly row: TransferRow;
  readonly record: TransferRecord;
  /** The name, route and error as shown: escaped so that none reads as another. */
  readonly name: string;
  readonly error: string | null;
  readonly icon: string;
  readonly directionLabel: string;
  readonly chip: string;
  readonly tone: string;
  readonly status: string;
  readonly badge: string | null;
  readonly badgeHint: string;
  readonly route: string;
  readonly routeHint: string;
  readonly time: string;
  readonly percent: number;
  readonly underway: boolean;
  readonly resumable: boolean;
}

@Component({
  selector: 'app-transfer-panel',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon],
  host: { 'data-testid': 'transfer-panel' },
  template: `
    <header class="toolbar" data-testid="transfer-toolbar">
      @if (all.activeCount() > 0) {
        <span class="counts">
          <span data-testid="transfer-running-count">{{ t('panel.running', { count: all.runningCount() }) }}</span>
          @if (all.queuedCount() > 0) {
            <span data-testid="transfer-queued-count">{{ t('panel.waiting', { count: all.queuedCount() }) }}</span>
          }
        </span>
        <span class="spacer"></span>
        <button type="button" class="tool" data-testid="transfer-stop-all" (click)="all.cancelAll()">
          <app-icon name="square" [size]="12" />
          <span>{{ t('panel.stopAll', { count: all.activeCount() }) }}</span>
          @if (!multipleTabs()) {
            <kbd class="keys" data-testid="transfer-stop-keys">{{ stopKeys }}</kbd>
          }
        </button>
      } @else {
        <span class="spacer"></span>
        <button
          type="button"
          class="tool"
          data-testid="transfer-clear-finished"
          [disabled]="all.rows().length === 0"
          (click)="clearFinished()"
        >
          <app-icon name="trash-2" [size]="12" />
          <span>{{ t('panel.clearFinished') }}</span>
        </button>
      }
    </header>
    @if (all.rows().length === 0) {
      <p class="empty" data-testid="transfer-empty">{{ t('panel.empty') }}</p>
    } @else {
      <ul #list class="rows" data-testid="transfer-list" [attr.aria-label]="t('panel.label')">
        <li class="spacer-row" aria-hidden="true" [style.height.px]="window().before"></li>
        @for (view of views(); track view.record.id) {
          <li
            class="row"
            data-testid="transfer-row"
            [attr.data-transfer-id]="view.record.id"
            [attr.data-status]="view.record.status"
            [attr.data-direction]="view.record.direction"
            [attr.data-session]="view.row.session.id"
            [class.failed]="view.record.status === 'error'"
            [class.muted]="view.record.status === 'cancelled'"
          >
            <span class="direction" [attr.title]="view.directionLabel">
              <app-icon [name]="view.icon" [size]="14" />
            </span>
            <div class="main">
              <div class="line">
                @if (multipleTabs()) {
                  <span class="chip" data-testid="transfer-tab-chip" [style.--tone]="view.tone">{{ view.chip }}</span>
                }
                <span class="name" data-testid="transfer-name" [attr.title]="view.error">{{ view.name }}</span>
                @if (view.badge !== null) {
                  <span
                    class="badge"
                    data-testid="transfer-verify"
                    [attr.data-verify]="view.record.verify"
                    [attr.title]="view.badgeHint"
                    >{{ view.badge }}</span
                  >
                }
                <span class="status" data-testid="transfer-status">{{ view.status }}</span>
              </div>
              <div class="line sub">
                <span class="route" data-testid="transfer-route" [attr.title]="view.routeHint">{{ view.route }}</span>
                <span class="time" data-testid="transfer-time">{{ view.time }}</span>
              </div>
              <div
                class="bar"
                role="progressbar"
                data-testid="transfer-progress"
                aria-valuemin="0"
                aria-valuemax="100"
                [attr.aria-valuenow]="view.percent"
                [attr.aria-label]="view.name"
              >
                <span class="fill" [style.width.%]="view.percent"></span>
              </div>
            </div>
            <div class="action">
              @if (view.underway) {
                <button
                  type="button"
                  class="icon-button"
                  data-testid="transfer-cancel"
                  [attr.title]="t('panel.cancelHint')"
                  [attr.aria-label]="t('panel.cancelLabel', { name: view.name })"
                  (click)="view.row.queue.cancel(view.record.id)"
                >
                  <app-icon name="x" [size]="14" />
                </button>
              } @else if (view.resumable) {
                <button
                  type="button"
                  class="icon-button"
                  data-testid="transfer-resume"
                  [attr.title]="t('panel.resumeHint')"
                  [attr.aria-label]="t('panel.resumeLabel', { name: view.name })"
                  (click)="resume(view)"
                >
                  <app-icon name="rotate-ccw" [size]="14" />
                </button>
              } @else if (view.record.status === 'done') {
                <span class="done" data-testid="transfer-done" role="img" [attr.aria-label]="t('panel.doneLabel')">
                  <app-icon name="check" [size]="14" />
                </span>
              }
            </div>
          </li>
        }
        <li class="spacer-row" aria-hidden="true" [style.height.px]="window().after"></li>
      </ul>
    }
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      height: 100%;
      min-height: 0;
      font-size: 12px;
    }
    .toolbar {
      display: flex;
      flex: none;
      align-items: center;
      gap: var(--space-xs);
      min-height: 30px;
      padding: 0 var(--space-sm);
      border-bottom: 1px solid var(--border);
      color: var(--text-muted);
    }
    .counts {
      display: inline-flex;
      gap: 4px;
    }
    .spacer {
      flex: 1;
    }
    .tool {
      display: inline-flex;
      align-items: center;
      gap: 5px;
      padding: 3px 8px;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: none;
      color: var(--text);
      font: inherit;
      cursor: pointer;
    }
    .tool:hover:not(:disabled) {
      background: var(--state-hover);
    }
    .tool:disabled {
      color: var(--text-faint);
      cursor: default;
    }
    .keys {
      color: var(--text-faint);
      font-family: var(--font-mono);
      font-size: 11px;
    }
    .empty {
      margin: auto;
      padding: var(--space-md);
      color: var(--text-faint);
      text-align: center;
    }
    .rows {
      flex: 1;
      min-height: 0;
      margin: 0;
      padding: 0;
      overflow: auto;
      list-style: none;
    }
    .row {
      display: flex;
      box-sizing: border-box;
      align-items: center;
      gap: var(--space-sm);
      height: ${TRANSFER_ROW_HEIGHT}px;
      padding: 6px var(--space-sm);
      overflow: hidden;
      border-bottom: 1px solid var(--border);
    }
    .spacer-row {
      flex: none;
    }
    .row.failed .name,
    .row.failed .status {
      color: var(--danger);
    }
    .row.muted {
      opacity: 0.6;
    }
    .direction {
      display: inline-flex;
      color: var(--text-muted);
    }
    .main {
      display: flex;
      flex: 1;
      flex-direction: column;
      gap: 3px;
      min-width: 0;
    }
    .line {
      display: flex;
      align-items: center;
      gap: var(--space-xs);
      min-width: 0;
      line-height: 18px;
    }
    .sub {
      color: var(--text-faint);
      font-size: 11px;
      line-height: 16px;
    }
    .name,
    .route {
      flex: 1;
      min-width: 0;
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
    .name {
      color: var(--text);
    }
    .status,
    .time {
      flex: none;
      color: var(--text-muted);
      font-variant-numeric: tabular-nums;
    }
    .chip {
      flex: none;
      max-width: 12ch;
      padding: 0 5px;
      overflow: hidden;
      border-radius: 3px;
      background: var(--tone);
      color: var(--text-inverse);
      font-size: 10px;
      font-weight: 700;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
    .badge {
      flex: none;
      padding: 0 5px;
      border-radius: 3px;
      background: var(--surface);
      color: var(--text-muted);
      font-size: 10px;
    }
    .badge[data-verify='ok'] {
      background: var(--success-bg);
      color: var(--success);
    }
    .badge[data-verify='mismatch'],
    .badge[data-verify='error'] {
      background: var(--danger-bg);
      color: var(--danger);
    }
    .badge[data-verify='skipped'] {
      background: var(--warning-bg);
      color: var(--warning);
    }
    .bar {
      height: 3px;
      overflow: hidden;
      border-radius: 2px;
      background: var(--surface);
    }
    .fill {
      display: block;
      height: 100%;
      background: var(--accent);
      transition: width var(--transition-fast, 120ms) linear;
    }
    .row.failed .fill {
      background: var(--danger);
    }
    .action {
      display: inline-grid;
      flex: none;
      place-items: center;
      width: 24px;
    }
    .icon-button {
      display: inline-grid;
      place-items: center;
      width: 24px;
      height: 24px;
      border: 0;
      border-radius: var(--radius-sm);
      background: none;
      color: var(--text-muted);
      cursor: pointer;
    }
    .icon-button:hover {
      background: var(--state-hover);
      color: var(--text);
    }
    .done {
      display: inline-flex;
      color: var(--success);
    }
  `,
})
export class TransferPanel {
  readonly #i18n = inject(I18nService);
  readonly #tabBar = inject(TabBarModel);
  protected readonly all = inject(WindowTransfers);
  protected readonly stopKeys = keyText(CANCEL_TRANSFERS_KEYS);

  protected readonly multipleTabs = computed(() => this.#tabBar.multiple());

  readonly #scroll = new ScrollKeeper();
  private readonly list = viewChild<ElementRef<HTMLElement>>('list');

  protected readonly window = computed(() =>
    rowWindow(this.all.rows().length, TRANSFER_ROW_HEIGHT, this.#scroll.top(), this.#scroll.height()),
  );

  /** The drawn rows only: a progress tick rebuilds what is in view, not the whole queue. */
  protected readonly views = computed<RowView[]>(() => {
    const now = Date.now();
    const { start, end } = this.window();
    return this.all.rows().slice(start, end).map((row) => {
      const { record, session, queue } = row;
      const resumable = queue.canResume(record);
      const verify = record.verify;
      const [from, to] =
        record.direction === 'upload' ? [record.localPath, record.remotePath] : [record.remotePath, record.localPath];
      return {
        row,
        record,
        name: shownName(record.name),
        error: record.error ? shownName(record.error) : null,
        icon: DIRECTION_ICONS[record.direction],
        directionLabel: this.t(`panel.direction.${record.direction}`),
        chip: this.#tabBar.displayTitleOf(session),
        tone: `var(--session-${toneOf(session.id)})`,
        status: statusText(record, resumable, (key, params) => this.#i18n.t(key, params)),
        badge: verify ? this.t(`verify.badge.${verify}`) : null,
        badgeHint: verify ? verifyHint(verify, record.verifyDetail, (key) => this.#i18n.t(key)) : '',
        route: shownName(routeLine(record)),
        routeHint: shownName(record.route ?? `${from} → ${to}`),
        time: startedText(record.startedAt, now),
        percent: progressPercent(record),
        underway: isUnderway(record),
        resumable,
      };
    });
  });

  constructor() {
    effect((onCleanup) => {
      const list = this.list()?.nativeElement;
      if (!list) return;
      this.#scroll.attach(list);
      onCleanup(() => this.#scroll.detach());
    });
    inject(DestroyRef).onDestroy(() => this.#scroll.detach());
  }

  protected t(key: string, params?: TextParams): string {
    return this.#i18n.t(`explorer.transfers.${key}`, params);
  }

  protected clearFinished(): void {
    void this.all.clearFinished();
  }

  protected resume(view: RowView): void {
    void view.row.queue.resume(view.record);
  }
}

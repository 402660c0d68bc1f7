// The journal panel: the window's activity journal, newest first, to copy as text or to clear; each row carries
// its tab's tag when several tabs are open.
import { ChangeDetectionStrategy, Component, DestroyRef, computed, inject, signal } from '@angular/core';
import { Icon } from '../../core/controls/icon';
import { formatTime } from '../../core/i18n/formats';
import { I18nService } from '../../core/i18n/i18n.service';
import { ActivityJournal, type JournalEntry } from '../../core/journal/activity-journal';
import { shownName } from '../../core/shown-name';
import { TabBarModel } from '../../sessions/tab-bar-model';
import { toneOf } from '../../sessions/tab-order';
import { TabSessions } from '../../sessions/tab-sessions';
import { JOURNAL_ICONS } from './journal-icons';

export const COPIED_FLAG_MS = 1500;

interface SessionTag {
  readonly title: string;
  readonly tone: number;
}

interface JournalRow {
  readonly entry: JournalEntry;
  readonly time: string;
  readonly icon: string;
  readonly tag: SessionTag | null;
}

@Component({
  selector: 'app-activity-log',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon],
  template: `
    @if (rows().length === 0) {
      <p class="empty" data-testid="journal-empty">{{ t('empty') }}</p>
    } @else {
      <div class="toolbar">
        <button type="button" class="tool" data-testid="journal-copy" (click)="copy()">
          <app-icon [name]="copied() ? 'check' : 'copy'" [size]="13" />
          {{ copied() ? t('copied') : t('copy') }}
        </button>
        <button type="button" class="tool" data-testid="journal-clear" (click)="journal.clear()">
          <app-icon name="trash-2" [size]="13" />
          {{ t('clear') }}
        </button>
      </div>
      <ul class="rows" [attr.aria-label]="t('label')">
        @for (row of rows(); track row.entry.id) {
          <li
            class="row"
            data-testid="journal-row"
            [attr.data-kind]="row.entry.kind"
            [class.failed]="!row.entry.ok"
            [attr.data-failed]="row.entry.ok ? null : ''"
          >
            <span class="time">{{ row.time }}</span>
            <app-icon class="kind" [name]="row.icon" [size]="13" />
            @if (!row.entry.ok) {
              <span class="visually-hidden">{{ t('failed') }}</span>
            }
            <span class="target" [title]="shownName(row.entry.target)">{{ shownName(row.entry.target) }}</span>
            @if (row.entry.detail; as detail) {
              <span class="detail" [title]="shownName(detail)">{{ shownName(detail) }}</span>
            }
            @if (row.tag; as tag) {
              <span class="tag" data-testid="journal-session-tag" [style.--tone]="'var(--session-' + tag.tone + ')'">{{
                tag.title
              }}</span>
            }
            <span class="scope">{{ row.entry.scope === 'local' ? t('local') : t('remote') }}</span>
          </li>
        }
      </ul>
    }
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      min-height: 0;
      height: 100%;
      font-size: 12px;
    }
    .empty {
      margin: 0;
      padding: var(--space-md);
      color: var(--text-muted);
    }
    .toolbar {
      display: flex;
      gap: var(--space-xs);
      padding: var(--space-xs) var(--space-sm);
      border-bottom: 1px solid var(--border);
    }
    .tool {
      display: inline-flex;
      align-items: center;
      gap: 4px;
      padding: 2px var(--space-xs);
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: transparent;
      color: var(--text-muted);
      font: inherit;
      cursor: pointer;
    }
    .tool:hover {
      background: var(--surface-hover);
      color: var(--text);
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
      align-items: center;
      gap: var(--space-xs);
      padding: 3px var(--space-sm);
      white-space: nowrap;
    }
    .row.failed {
      color: var(--danger);
    }
    .time {
      flex: none;
      color: var(--text-faint);
      font-variant-numeric: tabular-nums;
    }
    .kind {
      color: var(--text-muted);
    }
    .row.failed .kind {
      color: var(--danger);
    }
    .target {
      min-width: 0;
      overflow: hidden;
      text-overflow: ellipsis;
    }
    .detail {
      flex: 1;
      min-width: 0;
      overflow: hidden;
      color: var(--text-muted);
      text-overflow: ellipsis;
    }
    .row.failed .detail {
      color: inherit;
    }
    .tag {
      flex: none;
      padding: 0 6px;
      border-radius: var(--radius-sm);
      background: color-mix(in srgb, var(--tone) 30%, transparent);
      color: var(--text);
    }
    .scope {
      flex: none;
      margin-left: auto;
      color: var(--text-faint);
    }
    .visually-hidden {
      position: absolute;
      width: 1px;
      height: 1px;
      overflow: hidden;
      clip-path: inset(50%);
    }
  `,
})
export class ActivityLog {
  protected readonly shownName = shownName;
  protected readonly journal = inject(ActivityJournal);
  readonly #i18n = inject(I18nService);
  readonly #tabs = inject(TabSessions);
  readonly #tabBar = inject(TabBarModel);
  readonly #copied = signal(false);
  #copiedTimer: ReturnType<typeof setTimeout> | null = null;

  protected readonly copied = this.#copied.asReadonly();

  protected readonly rows = computed<JournalRow[]>(() => {
    const tagged = this.#tabs.sessions().length > 1;
    return this.journal.entries().map((entry) => ({
      entry,
      time: formatTime(entry.at),
      icon: JOURNAL_ICONS[entry.kind] ?? 'info',
      tag: tagged ? this.#tagOf(entry.session) : null,
    }));
  });

  constructor() {
    inject(DestroyRef).onDestroy(() => {
      if (this.#copiedTimer !== null) clearTimeout(this.#copiedTimer);
    });
  }

  protected t(key: string): string {
    return this.#i18n.t(`explorer.panes.journal.${key}`);
  }

  /** "Copié" only when the clipboard took the text; a refusal changes nothing. */
  protected async copy(): Promise<void> {
    try {
      await navigator.clipboard.writeText(this.journal.asText());
    } catch {
      return;
    }
    this.#copied.set(true);
    if (this.#copiedTimer !== null) clearTimeout(this.#copiedTimer);
    this.#copiedTimer = setTimeout(() => {
      this.#copiedTimer = null;
      this.#copied.set(false);
    }, COPIED_FLAG_MS);
  }

  /** Only a tab still open gets a tag. */
  #tagOf(sessionId: string | null): SessionTag | null {
    const session = sessionId === null ? undefined : this.#tabs.get(sessionId);
    if (!session) return null;
    return { title: this.#tabBar.displayTitleOf(session), tone: toneOf(session.id) };
  }
}

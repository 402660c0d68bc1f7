// The focused tab's trash for the explorer's current folder: each entry can be put back or deleted for good, and the
// whole trash emptied. It reloads when the folder, the connection or the trash itself changes.
import { ChangeDetectionStrategy, Component, computed, effect, inject, signal, untracked } from '@angular/core';
import { Icon } from '../../core/controls/icon';
import { DialogService } from '../../core/dialogs/dialog-service';
import type { TextParams } from '../../core/i18n/dictionary';
import { formatSize } from '../../core/i18n/formats';
import { I18nService } from '../../core/i18n/i18n.service';
import { shownName } from '../../core/shown-name';
import type { TrashEntry } from '../../sessions/remote-fs';
import { RemoteTrash, trashAgeDays } from '../../sessions/remote-trash';
import { TabSessions } from '../../sessions/tab-sessions';
import { entryIcon } from '../preview/file-kinds';
import { addToolsTexts } from '../tools-texts';

/** The dictionary key and values of an entry's age. */
export function trashAgeText(at: number, nowMs: number): { key: string; params?: TextParams } {
  const days = trashAgeDays(at, nowMs);
  if (days === null) return { key: 'unknownDate' };
  if (days <= 0) return { key: 'today' };
  if (days === 1) return { key: 'yesterday' };
  return { key: 'daysAgo', params: { count: days } };
}

@Component({
  selector: 'app-trash-pane',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon],
  template: `
    @if (remote(); as remote) {
      @if (!remote.can.trash) {
        <p class="note" data-testid="trash-ftp">{{ t('ftpOnly') }}</p>
      } @else if (remote.connectionId() !== null) {
        <div class="head">
          <span class="folder" data-testid="trash-folder" [title]="shownName(folder())">{{ shownName(folder()) }}</span>
          <button
            type="button"
            class="tool"
            data-testid="trash-reload"
            [disabled]="reading()"
            [title]="t('reload')"
            [attr.aria-label]="t('reload')"
            (click)="reload()"
          >
            <app-icon name="refresh-cw" [size]="13" />
          </button>
          @if (entries().length > 0) {
            <button type="button" class="tool danger" data-testid="trash-empty" (click)="emptyAll()">
              {{ t('empty') }}
            </button>
          }
        </div>
        @if (entries().length === 0) {
          <p class="note" data-testid="trash-none">{{ reading() ? t('reading') : t('nothing') }}</p>
        } @else {
          <ul class="list">
            @for (entry of entries(); track entry.path) {
              <li class="item" data-testid="trash-entry" [attr.data-path]="entry.path">
                <app-icon class="icon" [name]="icon(entry.name, entry.isDir)" [size]="14" />
                <span class="name" [title]="shownName(entry.name)">{{ shownName(entry.name) }}</span>
                <span class="age" data-testid="trash-age">{{ age(entry) }}</span>
                <span class="size">{{ entry.isDir ? '–' : size(entry.size) }}</span>
                <button type="button" class="tool" data-testid="trash-restore" (click)="restore(entry)">
                  {{ t('restore') }}
                </button>
                <button type="button" class="tool danger" data-testid="trash-destroy" (click)="destroy(entry)">
                  {{ t('destroy') }}
                </button>
              </li>
            }
          </ul>
        }
      }
    }
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      height: 100%;
      min-height: 0;
      overflow: auto;
      padding: var(--space-xs);
      font-size: 12px;
    }
    .note {
      margin: var(--space-sm);
      color: var(--text-faint);
    }
    .head {
      display: flex;
      align-items: center;
      gap: var(--space-xs);
      padding-bottom: var(--space-xs);
    }
    .folder {
      flex: 1;
      min-width: 0;
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
      color: var(--text-muted);
    }
    .list {
      margin: 0;
      padding: 0;
      list-style: none;
    }
    .item {
      display: flex;
      align-items: center;
      gap: var(--space-xs);
      padding: 2px var(--space-xs);
      border-radius: var(--radius-sm);
    }
    .item:hover {
      background: var(--surface-hover);
    }
    .icon {
      color: var(--accent);
    }
    .name {
      flex: 1;
      min-width: 0;
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
    .age,
    .size {
      color: var(--text-faint);
      white-space: nowrap;
    }
    .tool {
      display: inline-flex;
      align-items: center;
      padding: 2px 6px;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: transparent;
      color: var(--text);
      font: inherit;
      cursor: pointer;
    }
    .tool:disabled {
      opacity: 0.5;
      cursor: default;
    }
    .danger {
      color: var(--danger);
    }
  `,
})
export class TrashPane {
  readonly #texts = addToolsTexts();
  protected readonly shownName = shownName;
  protected readonly icon = entryIcon;
  readonly #tabs = inject(TabSessions);
  readonly #dialogs = inject(DialogService);
  readonly #i18n = inject(I18nService);
  readonly #entries = signal<readonly TrashEntry[]>([]);
  readonly #reading = signal(false);
  readonly #now = signal(Date.now());
  #ticket = 0;

  protected readonly remote = computed(() => this.#tabs.focused()?.remote() ?? null);
  protected readonly folder = computed(() => this.remote()?.currentPath() ?? '/');
  readonly #trash = computed(() => this.#tabs.focused()?.service(RemoteTrash) ?? null);
  protected readonly entries = this.#entries.asReadonly();
  protected readonly reading = this.#reading.asReadonly();

  constructor() {
    effect(() => {
      const trash = this.#trash();
      const folder = this.folder();
      const connected = this.remote()?.connectionId() ?? null;
      trash?.version();
      untracked(() => void this.#load(trash, connected === null ? null : folder));
    });
  }

  protected t(key: string, params?: TextParams): string {
    return this.#i18n.t(`tools.trashPane.${key}`, params);
  }

  protected age(entry: TrashEntry): string {
    const { key, params } = trashAgeText(entry.at, this.#now());
    return this.t(key, params);
  }

  protected size(bytes: number): string {
    return formatSize(bytes);
  }

  protected reload(): void {
    void this.#load(this.#trash(), this.remote()?.connectionId() == null ? null : this.folder());
  }

  protected async restore(entry: TrashEntry): Promise<void> {
    await this.#trash()?.restore(entry, this.folder());
  }

  protected async destroy(entry: TrashEntry): Promise<void> {
    const trash = this.#trash();
    if (!trash) return;
    const confirmed = await this.#dialogs.confirm({
      title: this.t('destroyTitle', { name: entry.name }),
      message: this.t('destroyMessage'),
      confirmLabel: this.t('destroyButton'),
      danger: true,
    });
    if (!confirmed) return;
    await trash.destroy(entry);
    await this.remote()?.refresh();
  }

  protected async emptyAll(): Promise<void> {
    const trash = this.#trash();
    const count = this.#entries().length;
    if (!trash || count === 0) return;
    const confirmed = await this.#dialogs.confirm({
      title: this.t('emptyTitle'),
      message: this.t(count === 1 ? 'emptyOne' : 'emptyMany', { count }),
      confirmLabel: this.t('emptyButton'),
      danger: true,
    });
    if (!confirmed) return;
    await trash.empty(this.folder());
    await this.remote()?.refresh();
  }

  // A later load wins: an answer for a folder left meanwhile is dropped.
  async #load(trash: RemoteTrash | null, folder: string | null): Promise<void> {
    const ticket = ++this.#ticket;
    if (trash === null || folder === null) {
      this.#entries.set([]);
      this.#reading.set(false);
      return;
    }
    this.#reading.set(true);
    const entries = await trash.list(folder);
    if (ticket !== this.#ticket) return;
    this.#now.set(Date.now());
    this.#entries.set(entries);
    this.#reading.set(false);
  }
}

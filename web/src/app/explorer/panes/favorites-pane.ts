// The favorites panel of the focused tab: the folders saved in its profile, a click to list one, the current folder
// to add, and a menu to edit or remove each.
import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { Icon } from '../../core/controls/icon';
import type { TextParams } from '../../core/i18n/dictionary';
import { I18nService } from '../../core/i18n/i18n.service';
import { shownName } from '../../core/shown-name';
import { ToastCenter } from '../../core/toasts/toast-center';
import type { Favorite } from '../../sessions/profile';
import { ProfileStore } from '../../sessions/profile-store';
import { TabSessions } from '../../sessions/tab-sessions';
import { ContextMenuService } from '../../core/context-menu/context-menu.service';
import type { MenuItem } from '../../core/context-menu/menu-item';
import { DEFAULT_FAVORITE_ICON, FavoriteEditor } from './favorite-editor';

/** The folder's last segment, or "/" for the root. */
export function favoriteLabelOf(path: string): string {
  return (
    path
      .split('/')
      .filter((part) => part !== '')
      .at(-1) ?? '/'
  );
}

@Component({
  selector: 'app-favorites-pane',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon],
  template: `
    @switch (state()) {
      @case ('offline') {
        <p class="note" data-testid="favorites-offline">{{ t('notConnected') }}</p>
      }
      @case ('no-profile') {
        <p class="note" data-testid="favorites-no-profile">{{ t('noProfile') }}</p>
      }
      @default {
        <button
          type="button"
          class="add"
          data-testid="favorites-add"
          [disabled]="alreadyFavorite() || adding()"
          [title]="alreadyFavorite() ? t('already') : t('addTitle')"
          (click)="addCurrent()"
        >
          <app-icon name="plus" [size]="13" />
          {{ t('add') }}
        </button>
        @if (favorites().length === 0) {
          <p class="note" data-testid="favorites-empty">{{ t('none') }}</p>
        } @else {
          <ul class="list">
            @for (favorite of favorites(); track favorite.path) {
              <li class="item">
                <button
                  type="button"
                  class="favorite"
                  data-testid="favorite-item"
                  [attr.data-path]="favorite.path"
                  [title]="favorite.path"
                  (click)="go(favorite)"
                  (contextmenu)="openMenu($event, favorite)"
                >
                  <app-icon class="icon" [name]="iconOf(favorite)" [size]="14" />
                  <span class="texts">
                    <span class="label">{{ favorite.label }}</span>
                    <span class="path">{{ shownName(favorite.path) }}</span>
                  </span>
                </button>
                <button
                  type="button"
                  class="edit"
                  data-testid="favorite-edit"
                  [title]="t('edit')"
                  [attr.aria-label]="t('editLabel')"
                  (click)="edit(favorite)"
                >
                  <app-icon name="pencil" [size]="12" />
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
      gap: var(--space-xs);
      min-height: 0;
      height: 100%;
      padding: var(--space-xs);
      overflow: auto;
      font-size: 12px;
    }
    .note {
      margin: 0;
      padding: var(--space-xs);
      color: var(--text-muted);
    }
    .add {
      display: inline-flex;
      align-items: center;
      align-self: flex-start;
      gap: 4px;
      padding: 3px var(--space-xs);
      border: 1px dashed var(--border);
      border-radius: var(--radius-sm);
      background: transparent;
      color: var(--text-muted);
      font: inherit;
      cursor: pointer;
    }
    .add:disabled {
      opacity: 0.55;
      cursor: default;
    }
    .list {
      margin: 0;
      padding: 0;
      list-style: none;
    }
    .item {
      display: flex;
      align-items: center;
      border-radius: var(--radius-sm);
    }
    .item:hover {
      background: var(--surface-hover);
    }
    .favorite {
      display: flex;
      flex: 1;
      align-items: center;
      gap: var(--space-xs);
      min-width: 0;
      padding: 4px var(--space-xs);
      border: 0;
      background: transparent;
      color: var(--text);
      font: inherit;
      text-align: left;
      cursor: pointer;
    }
    .icon {
      color: var(--accent);
    }
    .texts {
      display: flex;
      flex-direction: column;
      min-width: 0;
    }
    .label,
    .path {
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
    .path {
      color: var(--text-faint);
      font-size: 11px;
    }
    .edit {
      display: grid;
      place-items: center;
      width: 24px;
      height: 24px;
      border: 0;
      border-radius: var(--radius-sm);
      background: transparent;
      color: var(--text-faint);
      cursor: pointer;
    }
    .edit:hover {
      color: var(--text);
    }
  `,
})
export class FavoritesPane {
  protected readonly shownName = shownName;
  readonly #tabs = inject(TabSessions);
  readonly #profiles = inject(ProfileStore);
  readonly #editor = inject(FavoriteEditor);
  readonly #menu = inject(ContextMenuService);
  readonly #toasts = inject(ToastCenter);
  readonly #i18n = inject(I18nService);
  readonly #adding = signal(false);

  protected readonly adding = this.#adding.asReadonly();
  readonly #remote = computed(() => this.#tabs.focused()?.remote() ?? null);
  readonly #profileId = computed(() => this.#remote()?.profileId() ?? null);

  protected readonly state = computed<'offline' | 'no-profile' | 'ready'>(() => {
    if (this.#remote()?.settled() !== true) return 'offline';
    return this.#profileId() === null ? 'no-profile' : 'ready';
  });
  protected readonly favorites = computed(() => this.#profiles.favoritesOf(this.#profileId()));
  protected readonly alreadyFavorite = computed(() => {
    const path = this.#remote()?.currentPath();
    return this.favorites().some((favorite) => favorite.path === path);
  });

  protected t(key: string, params?: TextParams): string {
    return this.#i18n.t(`explorer.panes.favorites.${key}`, params);
  }

  protected iconOf(favorite: Favorite): string {
    return favorite.icon || DEFAULT_FAVORITE_ICON;
  }

  protected go(favorite: Favorite): void {
    void this.#remote()?.listDir(favorite.path);
  }

  protected edit(favorite: Favorite): void {
    const profileId = this.#profileId();
    if (profileId !== null) this.#editor.open(profileId, favorite);
  }

  protected async addCurrent(): Promise<void> {
    const remote = this.#remote();
    const profileId = this.#profileId();
    if (!remote || profileId === null || this.alreadyFavorite() || this.#adding()) return;
    const path = remote.currentPath();
    const favorite: Favorite = { path, label: favoriteLabelOf(path), icon: DEFAULT_FAVORITE_ICON };
    // One save at a time: a second click before the list comes back would add the folder twice.
    this.#adding.set(true);
    const ok = await this.#profiles.addFavorite(profileId, favorite);
    this.#adding.set(false);
    if (ok) this.#toasts.success(this.t('added', { name: favorite.label }), { detail: path });
    else this.#reportFailure();
  }

  protected openMenu(event: MouseEvent, favorite: Favorite): void {
    const items: MenuItem[] = [
      { label: this.t('goTo'), icon: 'corner-up-right', action: () => this.go(favorite) },
      { label: this.t('editMenu'), icon: 'pencil', action: () => this.edit(favorite) },
      { label: this.t('remove'), icon: 'trash-2', danger: true, action: () => void this.#remove(favorite) },
    ];
    this.#menu.open(event, items, { icon: this.iconOf(favorite), title: favorite.label, detail: favorite.path });
  }

  async #remove(favorite: Favorite): Promise<void> {
    const profileId = this.#profileId();
    if (profileId === null) return;
    if (!(await this.#profiles.removeFavorite(profileId, favorite.path))) this.#reportFailure();
  }

  #reportFailure(): void {
    this.#toasts.error(this.t('saveFailed'), { detail: this.#profiles.error() ?? this.t('profileMissing') });
  }
}

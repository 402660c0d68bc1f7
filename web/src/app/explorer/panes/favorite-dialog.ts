// Editing one favourite folder of a profile: its name, its path and its icon, or removing it.
import { ChangeDetectionStrategy, Component, computed, effect, inject, signal } from '@angular/core';
import { IconPicker } from '../../core/controls/icon-picker';
import { DialogService } from '../../core/dialogs/dialog-service';
import { Button } from '../../core/forms/button';
import { Modal } from '../../core/forms/modal';
import { TextField } from '../../core/forms/text-field';
import type { TextParams } from '../../core/i18n/dictionary';
import { I18nService } from '../../core/i18n/i18n.service';
import { ProfileStore } from '../../sessions/profile-store';
import { DEFAULT_FAVORITE_ICON, FavoriteEditor } from './favorite-editor';

/** Offered before any search. */
export const FAVORITE_ICON_STARTERS: readonly string[] = [
  'folder',
  'server',
  'terminal',
  'file-code',
  'file-cog',
  'logs',
  'shield-check',
  'lock',
  'key',
  'monitor',
  'layout-grid',
  'sparkles',
];

@Component({
  selector: 'app-favorite-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Modal, TextField, Button, IconPicker],
  template: `
    @if (editor.state()) {
      <app-modal
        size="md"
        icon="star"
        data-testid="favorite-dialog"
        [title]="t('title')"
        [subtitle]="t('subtitle')"
        (closed)="editor.close()"
      >
        <form class="fields" (submit)="$event.preventDefault()" (keydown.enter)="enterInField($event)">
          <app-text-field
            data-testid="favorite-label"
            [label]="t('name')"
            [placeholder]="t('namePlaceholder')"
            [autofocus]="true"
            [(value)]="label"
          />
          <app-text-field
            data-testid="favorite-path"
            [label]="t('path')"
            [placeholder]="t('pathPlaceholder')"
            [hint]="t('pathHint')"
            [(value)]="path"
          />
          <app-icon-picker
            testId="favorite-icon"
            noneTestId="favorite-no-icon"
            [starters]="starters"
            [chosen]="icon()"
            [caption]="t('icon')"
            [searchLabel]="t('searchIcon')"
            [noneText]="t('noIcon')"
            [(search)]="search"
            (picked)="icon.set($event)"
          />
          @if (error(); as text) {
            <p class="error" role="alert" data-testid="favorite-error">{{ text }}</p>
          }
          <div class="actions">
            <app-button variant="danger" data-testid="favorite-remove" [disabled]="saving()" (click)="remove()">
              {{ t('remove') }}
            </app-button>
            <span class="spacer"></span>
            <app-button variant="ghost" data-testid="favorite-cancel" (click)="editor.close()">
              {{ i18n.t('common.buttons.cancel') }}
            </app-button>
            <app-button
              data-testid="favorite-save"
              [disabled]="!valid() || !changed()"
              [loading]="saving()"
              (click)="apply()"
            >
              {{ i18n.t('common.buttons.save') }}
            </app-button>
          </div>
        </form>
      </app-modal>
    }
  `,
  styles: `
    .fields {
      display: flex;
      flex-direction: column;
      gap: var(--space-sm);
    }
    .error {
      margin: 0;
      color: var(--danger);
      overflow-wrap: anywhere;
    }
    .actions {
      display: flex;
      gap: var(--space-xs);
    }
    .spacer {
      flex: 1;
    }
  `,
})
export class FavoriteDialog {
  protected readonly editor = inject(FavoriteEditor);
  protected readonly i18n = inject(I18nService);
  readonly #store = inject(ProfileStore);
  readonly #dialogs = inject(DialogService);

  protected readonly label = signal('');
  protected readonly path = signal('');
  protected readonly icon = signal(DEFAULT_FAVORITE_ICON);
  protected readonly search = signal('');
  protected readonly saving = signal(false);
  protected readonly error = signal<string | null>(null);

  protected readonly starters = FAVORITE_ICON_STARTERS;
  protected readonly valid = computed(() => this.label().trim() !== '' && this.path().trim().startsWith('/'));
  protected readonly changed = computed(() => {
    const favorite = this.editor.state()?.favorite;
    if (!favorite) return false;
    return (
      this.label().trim() !== favorite.label.trim() ||
      this.path().trim() !== favorite.path.trim() ||
      this.icon() !== (favorite.icon || DEFAULT_FAVORITE_ICON)
    );
  });

  constructor() {
    effect(() => {
      const favorite = this.editor.state()?.favorite;
      this.label.set(favorite?.label ?? '');
      this.path.set(favorite?.path ?? '');
      this.icon.set(favorite?.icon || DEFAULT_FAVORITE_ICON);
      this.search.set('');
      this.error.set(null);
    });
  }

  protected t(key: string, params?: TextParams): string {
    return this.i18n.t(`explorer.panes.favoriteDialog.${key}`, params);
  }

  /** Enter in a text field applies; on a button it keeps its own meaning. */
  protected enterInField(event: Event): void {
    if (!(event.target instanceof HTMLInputElement)) return;
    event.preventDefault();
    void this.apply();
  }

  protected async apply(): Promise<void> {
    const edit = this.editor.state();
    if (!edit || !this.valid() || this.saving()) return;
    if (!this.changed()) {
      this.editor.close();
      return;
    }
    const label = this.label().trim();
    const path = this.path().trim();
    const before = edit.favorite.path;
    // Favourites are found by path: a second one on the same folder could be neither edited nor removed alone.
    if (path !== before && this.#store.favoritesOf(edit.profileId).some((known) => known.path === path)) {
      this.error.set(this.t('pathTaken'));
      return;
    }
    this.saving.set(true);
    this.error.set(null);
    const ok = await this.#store.updateFavorite(edit.profileId, before, { label, path, icon: this.icon() });
    this.saving.set(false);
    if (ok) this.#closeIfStill(edit);
    else this.error.set(this.#failureText());
  }

  protected async remove(): Promise<void> {
    const edit = this.editor.state();
    if (!edit) return;
    const confirmed = await this.#dialogs.confirm({
      title: this.t('removeTitle', { name: edit.favorite.label }),
      message: this.t('removeMessage'),
      confirmLabel: this.t('remove'),
      danger: true,
    });
    if (!confirmed || this.editor.state() !== edit) return;
    this.saving.set(true);
    const ok = await this.#store.removeFavorite(edit.profileId, edit.favorite.path);
    this.saving.set(false);
    if (ok) this.#closeIfStill(edit);
    else this.error.set(this.#failureText());
  }

  #closeIfStill(edit: ReturnType<FavoriteEditor['state']>): void {
    if (this.editor.state() === edit) this.editor.close();
  }

  #failureText(): string {
    return this.#store.error() ?? this.i18n.t('explorer.panes.favorites.profileMissing');
  }
}

// Which favourite the favourite dialog edits, and of which profile; the dialog shows while this is set.
import { Injectable, signal } from '@angular/core';
import type { Favorite } from '../../sessions/profile';

/** The icon of a favourite that has none. */
export const DEFAULT_FAVORITE_ICON = 'folder';

export interface FavoriteEdit {
  readonly profileId: string;
  readonly favorite: Favorite;
}

@Injectable({ providedIn: 'root' })
export class FavoriteEditor {
  readonly #state = signal<FavoriteEdit | null>(null);

  /** Null while the dialog is closed. */
  readonly state = this.#state.asReadonly();

  open(profileId: string, favorite: Favorite): void {
    this.#state.set({ profileId, favorite });
  }

  close(): void {
    this.#state.set(null);
  }
}

// Whether this window's local pane shows the list or the tree; every switch is stored at once.
import { Injectable, inject, signal } from '@angular/core';
import { PageStorage } from '../../core/storage/page-storage';
import { windowScopedKey } from '../../core/window';

export type LocalViewMode = 'list' | 'tree';

export const LOCAL_VIEW_KEY = 'velmar:local-view';

@Injectable({ providedIn: 'root' })
export class LocalView {
  readonly #storage = inject(PageStorage);
  readonly #key = windowScopedKey(LOCAL_VIEW_KEY);
  // Only a stored "tree" means the tree: anything else, or nothing, is the list.
  readonly #mode = signal<LocalViewMode>(this.#storage.read(this.#key) === 'tree' ? 'tree' : 'list');

  readonly mode = this.#mode.asReadonly();

  set(mode: LocalViewMode): void {
    this.#mode.set(mode);
    this.#storage.write(this.#key, mode);
  }

  toggle(): void {
    this.set(this.#mode() === 'tree' ? 'list' : 'tree');
  }
}

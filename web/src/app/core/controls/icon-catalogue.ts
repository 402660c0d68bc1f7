// Every name of the icon set, for icon pickers: loaded with the full set on the first search, once.
import { Injectable, signal } from '@angular/core';

/**
 * The set's key as the name the icon component draws: "AlertCircle" → "alert-circle", "Trash2" → "trash-2",
 * "Grid2x2" → "grid-2x2", "AArrowDown" → "a-arrow-down".
 */
export function iconNameOf(key: string): string {
  return key
    .replace(/(?<=.)(?=[A-Z])/g, '-')
    .replace(/(?<=(?:^|[^0-9])[A-Za-z])(?=[0-9])/g, '-')
    .toLowerCase();
}

@Injectable({ providedIn: 'root' })
export class IconCatalogue {
  readonly #names = signal<readonly string[] | null>(null);
  #loading: Promise<void> | null = null;

  /** Null until loaded. */
  readonly names = this.#names.asReadonly();

  load(): Promise<void> {
    this.#loading ??= import('lucide').then(
      ({ icons }) => this.#names.set(Object.keys(icons).map(iconNameOf)),
      (error: unknown) => {
        // The pickers keep their short list; a later search tries again.
        console.warn('catalogue d’icônes indisponible', error);
        this.#loading = null;
      },
    );
    return this.#loading;
  }
}

// Where each tab's terminal pane element lives, window-wide. The explorer registers its panes and moves them between
// its terminal slots; another page may borrow the registry to show a tab's pane in its own panel, and while it has,
// the explorer leaves the elements where they are. A pane is moved, never rebuilt, so its shell survives.
import { Injectable, signal } from '@angular/core';

@Injectable({ providedIn: 'root' })
export class TerminalLoan {
  readonly #cells = signal<ReadonlyMap<string, HTMLElement>>(new Map());
  readonly #borrowed = signal(false);

  /** True between `borrow` and `release`. */
  readonly borrowed = this.#borrowed.asReadonly();

  register(sessionId: string, element: HTMLElement): void {
    if (this.#cells().get(sessionId) === element) return;
    this.#cells.update((cells) => new Map([...cells, [sessionId, element]]));
  }

  /** The pane element of a tab, or null. */
  cell(sessionId: string): HTMLElement | null {
    return this.#cells().get(sessionId) ?? null;
  }

  all(): ReadonlyMap<string, HTMLElement> {
    return this.#cells();
  }

  /** Forgets the panes of tabs that are gone. */
  keepOnly(sessionIds: readonly string[]): void {
    const live = new Set(sessionIds);
    if ([...this.#cells().keys()].every((id) => live.has(id))) return;
    this.#cells.update((cells) => new Map([...cells].filter(([id]) => live.has(id))));
  }

  borrow(): void {
    this.#borrowed.set(true);
  }

  release(): void {
    this.#borrowed.set(false);
  }
}

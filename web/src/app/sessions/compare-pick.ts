// The window's one pending "pick the file to compare with": the preview asks, a click on a file in any server pane
// answers, Escape or a new request answers with nothing.
import { DestroyRef, Injectable, inject, signal } from '@angular/core';
import { DOCUMENT } from '@angular/common';

export interface PickedFile {
  /** The tab session whose pane the file was clicked in. */
  readonly session: string;
  readonly path: string;
  readonly name: string;
}

@Injectable({ providedIn: 'root' })
export class ComparePick {
  readonly #document = inject(DOCUMENT);
  readonly #armed = signal(false);
  #resolve: ((choice: PickedFile | null) => void) | null = null;

  /** A request waits for its file: the server panes take the next file click as the answer. */
  readonly armed = this.#armed.asReadonly();

  readonly #escape = (event: KeyboardEvent) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    this.settle(null);
  };

  constructor() {
    inject(DestroyRef).onDestroy(() => this.settle(null));
  }

  request(): Promise<PickedFile | null> {
    this.settle(null);
    this.#armed.set(true);
    // Captured, so that Escape ends the pick before any pane or dialog reads it.
    this.#document.addEventListener('keydown', this.#escape, true);
    return new Promise((resolve) => (this.#resolve = resolve));
  }

  deliver(choice: PickedFile): void {
    this.settle(choice);
  }

  settle(choice: PickedFile | null): void {
    const resolve = this.#resolve;
    this.#resolve = null;
    if (this.#armed()) this.#document.removeEventListener('keydown', this.#escape, true);
    this.#armed.set(false);
    resolve?.(choice);
  }
}

// Every open modal of the page, the top-most last. Escape belongs to the top one only; the key goes no further when
// that modal closes.
import { DOCUMENT, Injectable, inject } from '@angular/core';

import { call } from '../commands';

export interface StackedModal {
  dismissible(): boolean;
  dismiss(): void;
}

@Injectable({ providedIn: 'root' })
export class ModalStack {
  readonly #document = inject(DOCUMENT);
  readonly #open: StackedModal[] = [];
  #listening = false;

  /** Puts the modal on top; the function returned takes it off again. */
  push(modal: StackedModal): () => void {
    this.#open.push(modal);
    // A modal that opens under a still pointer would otherwise wear the native label of what lay beneath it. Only
    // a look is lost when this fails.
    call('plugin:window|hide_tooltip').catch(() => undefined);
    if (!this.#listening) {
      // Capture phase: the top modal hears Escape before any field or shortcut inside or behind it.
      this.#document.addEventListener('keydown', this.#onKeydown, true);
      this.#listening = true;
    }
    return () => {
      const index = this.#open.lastIndexOf(modal);
      if (index >= 0) this.#open.splice(index, 1);
    };
  }

  isTop(modal: StackedModal): boolean {
    return this.#open.at(-1) === modal;
  }

  get size(): number {
    return this.#open.length;
  }

  readonly #onKeydown = (event: KeyboardEvent): void => {
    if (event.key !== 'Escape' || event.defaultPrevented) return;
    const top = this.#open.at(-1);
    if (!top?.dismissible()) return;
    event.preventDefault();
    event.stopPropagation();
    top.dismiss();
  };
}

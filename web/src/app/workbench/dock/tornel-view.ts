// Whether the window shows the Tornel screen and its dock instead of the explorer.
import { Injectable, signal } from '@angular/core';

@Injectable({ providedIn: 'root' })
export class TornelView {
  readonly #open = signal(false);

  readonly open = this.#open.asReadonly();

  show(): void {
    this.#open.set(true);
  }

  hide(): void {
    this.#open.set(false);
  }

  toggle(): void {
    this.#open.update((open) => !open);
  }
}

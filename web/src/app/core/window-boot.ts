// What an extra window was opened for. The back end hands the answer out once per label, so it is asked exactly
// once, at start; "main" is never opened for a profile and never asks.
import { Injectable, signal } from '@angular/core';
import { call } from './commands';
import { currentWindowLabel, MAIN_WINDOW_LABEL } from './window';

@Injectable({ providedIn: 'root' })
export class WindowBootService {
  readonly label = currentWindowLabel();
  readonly isMain = this.label === MAIN_WINDOW_LABEL;

  readonly #profileId = signal<string | null>(null);
  readonly #settled = signal(this.isMain);

  /** The profile this window was opened for; null until answered, and when it was opened for none. */
  readonly profileId = this.#profileId.asReadonly();
  /** True once the answer came (at once in "main"). */
  readonly settled = this.#settled.asReadonly();
  /** Settles with the same answer, for whoever must wait for it; never rejects. */
  readonly answer: Promise<string | null>;

  constructor() {
    this.answer = this.isMain ? Promise.resolve(null) : this.#ask();
  }

  async #ask(): Promise<string | null> {
    let profileId: string | null = null;
    try {
      const answer = await call('window_boot_profile', { label: this.label });
      if (typeof answer === 'string' && answer !== '') profileId = answer;
    } catch {
      // Without an answer the window simply opens on the connect page.
    }
    this.#profileId.set(profileId);
    this.#settled.set(true);
    return profileId;
  }
}

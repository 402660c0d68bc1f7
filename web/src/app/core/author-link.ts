// The author's page the about tab links to: a setting of the build, asked once per page. Empty (no link shown)
// until the back end answers, when the build names none, or when the question fails.
import { Injectable, signal } from '@angular/core';
import { call } from './commands';

@Injectable({ providedIn: 'root' })
export class AuthorLink {
  readonly #url = signal('');
  readonly url = this.#url.asReadonly();

  constructor() {
    call('about_author_url').then(
      (url) => {
        if (typeof url === 'string') this.#url.set(url);
      },
      () => {},
    );
  }

  /** Opens the page in the system's browser; a desktop without one leaves nothing more to do. */
  async open(): Promise<void> {
    const url = this.#url();
    if (url === '') return;
    await call('plugin:opener|open_url', { url }).catch(() => {});
  }
}

// The operating system's name as the page shows it: a guess from the user agent, replaced once per page by the back
// end's own label; a failure keeps the guess.
import { Injectable, signal } from '@angular/core';
import { call } from './commands';

export function guessOsFromUserAgent(userAgent: string): string {
  if (/mac/i.test(userAgent)) return 'macOS';
  if (/windows/i.test(userAgent)) return 'Windows';
  return 'Linux';
}

@Injectable({ providedIn: 'root' })
export class OsLabel {
  readonly #text = signal(guessOsFromUserAgent(globalThis.navigator?.userAgent ?? ''));
  readonly text = this.#text.asReadonly();

  constructor() {
    call('system_os_label').then(
      (label) => {
        if (typeof label === 'string' && label !== '') this.#text.set(label);
      },
      () => {},
    );
  }
}

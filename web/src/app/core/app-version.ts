// The program's version as the page shows it: "…" until the shell has answered, "?" when it could not.
import { Injectable, signal } from '@angular/core';
import { appVersion, injectedAppVersion } from './window';

@Injectable({ providedIn: 'root' })
export class AppVersion {
  readonly #current = signal(injectedAppVersion() ?? '…');
  readonly current = this.#current.asReadonly();

  constructor() {
    appVersion().then(
      (version) => this.#current.set(typeof version === 'string' && version !== '' ? version : '?'),
      () => {
        if (this.#current() === '…') this.#current.set('?');
      },
    );
  }
}

// The operating system's notifications, for the few events that matter while the window is in the background.
// Callers always show a toast too, so anything that goes wrong here is simply silent.
import { DOCUMENT, Injectable, inject } from '@angular/core';
import { call } from '../commands';
import { SettingsStore } from '../settings/settings-store';
import { shownName } from '../shown-name';

@Injectable({ providedIn: 'root' })
export class SystemNotifier {
  readonly #settings = inject(SettingsStore);
  readonly #document = inject(DOCUMENT);
  // Asked once per window life; a refusal keeps the sender silent from then on.
  #permitted: Promise<boolean> | null = null;

  async send(title: string, body: string): Promise<void> {
    if (!this.#settings.notifications()) return;
    if (this.#document.hasFocus()) return;
    try {
      if (!(await (this.#permitted ??= this.#askPermission()))) return;
      await call('plugin:notification|notify', { title: shownName(title), body: shownName(body) });
    } catch {
      // Nothing to do: the caller's toast carries the same message.
    }
  }

  async #askPermission(): Promise<boolean> {
    try {
      const decided = typeof Notification === 'undefined' ? 'default' : Notification.permission;
      if (decided !== 'default') return decided === 'granted';
      if ((await call('plugin:notification|is_permission_granted')) === true) return true;
      return (await call('plugin:notification|request_permission')) === 'granted';
    } catch {
      return false;
    }
  }
}

// The window's close: while a tab is connected the host hands every close request here, and each connected tab
// is asked about leaving (the focused one first) before all are disconnected and the window goes.
import { DestroyRef, Injectable, Injector, effect, inject } from '@angular/core';
import { call } from '../core/commands';
import { listenWhileAlive } from '../core/owned-listen';
import { LeaveConfirmation } from './leave-confirmation';
import { TabBarModel } from './tab-bar-model';
import type { TabSession } from './tab-session';
import { TabSessions } from './tab-sessions';

export const CLOSE_REQUESTED_EVENT = 'window:close-requested';

@Injectable({ providedIn: 'root' })
export class WindowCloseGuard {
  readonly #tabs = inject(TabSessions);
  readonly #leave = inject(LeaveConfirmation);
  readonly #tabBar = inject(TabBarModel);
  readonly #injector = inject(Injector);
  readonly #destroyRef = inject(DestroyRef);
  #closing = false;
  #held: boolean | null = null;
  #started = false;

  /** Holds the host's close while a tab is connected, and answers its requests; once per window. */
  start(): void {
    if (this.#started) return;
    this.#started = true;
    this.#tabBar.closeWindow = () => void this.requestClose();
    listenWhileAlive(CLOSE_REQUESTED_EVENT, () => void this.close(), this.#destroyRef);
    effect(
      () => {
        const held = this.#tabs.sessions().some((session) => session.connected());
        if (held === this.#held) return;
        this.#held = held;
        call('plugin:window|set_close_guard', { held }).catch((error: unknown) =>
          console.error('fermeture de fenêtre : garde non posée', error),
        );
      },
      { injector: this.#injector },
    );
  }

  /** Asks the host to close the window as its title bar would. */
  async requestClose(): Promise<void> {
    await call('plugin:window|close');
  }

  /** Confirms leaving every connected tab; on refusal nothing changes, else all are disconnected and the window goes. */
  async close(): Promise<boolean> {
    if (this.#closing) return false;
    this.#closing = true;
    try {
      const connected = this.#connectedInOrder();
      for (const session of connected) {
        const remote = session.remote();
        if (!remote || remote.connectionId() === null) continue;
        this.#tabs.focus(session.id);
        if (!(await this.#leave.confirmLeave(remote))) return false;
      }
      await Promise.all(
        connected.map((session) =>
          session
            .remote()
            ?.disconnect()
            .catch((error: unknown) => console.error('fermeture de fenêtre : déconnexion en échec', error)),
        ),
      );
      await call('plugin:window|destroy');
      return true;
    } finally {
      this.#closing = false;
    }
  }

  #connectedInOrder(): TabSession[] {
    const focusedId = this.#tabs.focused()?.id;
    const connected = this.#tabs.sessions().filter((session) => session.connected());
    return [
      ...connected.filter((session) => session.id === focusedId),
      ...connected.filter((session) => session.id !== focusedId),
    ];
  }
}

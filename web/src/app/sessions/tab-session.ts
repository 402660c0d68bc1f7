// One tab: its id and, once its host has been created, the tab's own remote session.
import { computed, signal, type Injector, type ProviderToken } from '@angular/core';
import type { RemoteSession } from './remote-session';

export class TabSession {
  readonly #remote = signal<RemoteSession | null>(null);
  readonly #injector = signal<Injector | null>(null);
  readonly remote = this.#remote.asReadonly();
  /** The tab host's injector: window-wide views reach the tab's own services (queue, tree, …) through it. */
  readonly injector = this.#injector.asReadonly();

  readonly connected = computed(() => this.remote()?.connectionId() != null);
  readonly settled = computed(() => this.remote()?.settled() === true);
  /** Not yet known: the host is not there yet, or the session is re-attaching after a reload. */
  readonly pending = computed(() => {
    const remote = this.remote();
    return remote === null || remote.restoring();
  });

  #attached!: (remote: RemoteSession) => void;
  /** Settles with the remote session once the tab's host has created it. */
  readonly whenAttached = new Promise<RemoteSession>((resolve) => (this.#attached = resolve));

  constructor(readonly id: string) {}

  /** Called by the tab host with the services it provides; the returned function detaches them again. */
  attach(remote: RemoteSession, injector: Injector | null = null): () => void {
    this.#remote.set(remote);
    this.#injector.set(injector);
    this.#attached(remote);
    return () => {
      if (this.#remote() !== remote) return;
      this.#remote.set(null);
      this.#injector.set(null);
    };
  }

  /** One of the tab's own services, or null while the tab has no host. */
  service<T>(token: ProviderToken<T>): T | null {
    return this.#injector()?.get(token, null) ?? null;
  }
}

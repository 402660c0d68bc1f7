// Keeps look and settings equal across windows: this window announces its changes (80 ms after the last one), and
// reloads from local storage when another window announces its own.
import { DestroyRef, Injectable, InjectionToken, Injector, effect, inject } from '@angular/core';
import { announce, onAnnounced } from './cross-window';
import { DESIGN_MODE } from './design-mode';
import { SettingsStore } from './settings/settings-store';

export const CONFIG_ANNOUNCE_DELAY_MS = 80;

/** Shared state kept by an area above the core (the look): what to watch, and how to read it again from storage. */
export interface ConfigSyncSource {
  readonly watched: () => unknown;
  readonly reload: () => void;
}

export const CONFIG_SYNC_SOURCES = new InjectionToken<readonly ConfigSyncSource[]>('CONFIG_SYNC_SOURCES', {
  providedIn: 'root',
  factory: () => [],
});

@Injectable({ providedIn: 'root' })
export class WindowConfigSync {
  readonly #settings = inject(SettingsStore);
  readonly #injector = inject(Injector);
  readonly #sources = inject(CONFIG_SYNC_SOURCES);
  #timer: ReturnType<typeof setTimeout> | null = null;
  #started = false;

  // Design mode previews changes without storing them: while it is open nothing is announced or reloaded.
  readonly #designOpen = inject(DESIGN_MODE).open;

  /** Starts both directions; the root calls it once. */
  start(): void {
    if (this.#started) return;
    this.#started = true;
    const destroyRef = this.#injector.get(DestroyRef);

    let stopListening: (() => void) | null = null;
    let destroyed = false;
    onAnnounced('flotte:config-changed', () => {
      if (!this.#designOpen()) this.#reloadAll();
    }).then(
      (unlisten) => (destroyed ? unlisten() : (stopListening = unlisten)),
      () => {},
    );

    let first = true;
    effect(
      () => {
        this.#watched();
        if (first) {
          first = false;
          return;
        }
        if (this.#designOpen()) return;
        if (this.#timer !== null) clearTimeout(this.#timer);
        this.#timer = setTimeout(() => {
          this.#timer = null;
          void announce('flotte:config-changed');
        }, CONFIG_ANNOUNCE_DELAY_MS);
      },
      { injector: this.#injector },
    );

    destroyRef.onDestroy(() => {
      destroyed = true;
      stopListening?.();
      if (this.#timer !== null) clearTimeout(this.#timer);
    });
  }

  /** Reads everything announced; the theme, accent, appearance and custom theme join the settings here. */
  #watched(): unknown {
    return [this.#settings.settings(), this.#designOpen(), ...this.#sources.map((source) => source.watched())];
  }

  /** Each source replaces its state only when the stored value differs; theme and appearance join here. */
  #reloadAll(): void {
    this.#settings.reloadFromStorage();
    for (const source of this.#sources) source.reload();
  }
}

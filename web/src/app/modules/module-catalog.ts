// The installed modules as this window knows them. Every window keeps one; a change made here is announced so the
// others (the main window above all, which runs the modules) list afresh.
import { DestroyRef, Injectable, inject, signal } from '@angular/core';
import type { UnlistenFn } from '../core/bridge';
import { call, type ModuleItem } from '../core/commands';
import { announce, onAnnounced } from '../core/cross-window';
import { I18nService } from '../core/i18n/i18n.service';

@Injectable({ providedIn: 'root' })
export class ModuleCatalog {
  readonly #i18n = inject(I18nService);
  readonly #modules = signal<readonly ModuleItem[]>([]);
  readonly #loading = signal(false);
  readonly #error = signal<string | null>(null);
  #refreshes = 0;

  readonly modules = this.#modules.asReadonly();
  readonly loading = this.#loading.asReadonly();
  readonly error = this.#error.asReadonly();

  constructor() {
    let unlisten: UnlistenFn | null = null;
    let gone = false;
    void onAnnounced('flotte:modules-changed', () => void this.refresh()).then(
      (stop) => (gone ? stop() : (unlisten = stop)),
      () => {},
    );
    inject(DestroyRef).onDestroy(() => {
      gone = true;
      unlisten?.();
    });
  }

  /** Lists the modules folder again; a failure keeps the list as it was. */
  async refresh(): Promise<void> {
    const turn = ++this.#refreshes;
    this.#loading.set(true);
    try {
      const items = await call('modules_list');
      // An older answer never replaces a newer one.
      if (turn !== this.#refreshes) return;
      this.#modules.set(Array.isArray(items) ? items : []);
      this.#error.set(null);
    } catch (error) {
      if (turn === this.#refreshes) this.#error.set(this.#i18n.errorText(error));
    } finally {
      if (turn === this.#refreshes) this.#loading.set(false);
    }
  }

  /** Switches a module on or off; failures reach the caller. */
  async setEnabled(slug: string, enabled: boolean): Promise<void> {
    await call('module_set_enabled', { slug, enabled });
    this.#modules.update((items) => items.map((item) => (item.slug === slug ? { ...item, enabled } : item)));
    this.#announce();
  }

  /** Deletes a module's folder; failures reach the caller. */
  async delete(slug: string): Promise<void> {
    await call('module_delete', { slug });
    this.#modules.update((items) => items.filter((item) => item.slug !== slug));
    this.#announce();
  }

  async openFolder(): Promise<void> {
    try {
      await call('modules_open_folder');
    } catch (error) {
      this.#error.set(this.#i18n.errorText(error));
    }
  }

  #announce(): void {
    announce('flotte:modules-changed').catch(() => {});
  }
}

// Local storage as every service uses it: reads never throw, and a write that fails (a full quota, storage switched
// off) becomes one error toast instead of an exception in the middle of a service's update.
import { Injectable, Injector, inject } from '@angular/core';
import { ToastCenter } from '../toasts/toast-center';
import { I18nService } from '../i18n/i18n.service';

@Injectable({ providedIn: 'root' })
export class PageStorage {
  readonly #toasts = inject(ToastCenter);
  readonly #injector = inject(Injector);
  #failedKeys = new Set<string>();

  /** The stored text, or null when absent or unreadable. */
  read(key: string): string | null {
    try {
      return globalThis.localStorage?.getItem(key) ?? null;
    } catch {
      return null;
    }
  }

  /** Stores the text; false (and a toast) when the browser refused it. */
  write(key: string, value: string): boolean {
    try {
      localStorage.setItem(key, value);
      return true;
    } catch (error) {
      this.#failed(key, error);
      return false;
    }
  }

  remove(key: string): void {
    try {
      localStorage.removeItem(key);
    } catch {
      // Nothing to lose: the key stays as it was.
    }
  }

  #failed(key: string, error: unknown): void {
    console.warn(`stockage local : « ${key} » non enregistré`, error);
    const first = this.#failedKeys.size === 0;
    this.#failedKeys.add(key);
    if (!first) return;
    // Later: the failing write may come from a service still under construction (the settings store writes its
    // record at start), and the dictionary needs that very store.
    queueMicrotask(() => {
      const keys = [...this.#failedKeys].join(', ');
      this.#failedKeys = new Set();
      const i18n = this.#injector.get(I18nService);
      this.#toasts.error(i18n.t('common.storageFull'), { detail: keys, key: 'storage-full' });
    });
  }
}

// Fetches the tabs' explorer-side services (`tab-tools.ts`) once and hands them to every tab host, before anything
// that asks for them is drawn. A chunk that cannot be had is said, and the next call tries again.
import { Injectable, InjectionToken, computed, inject, signal, type Provider } from '@angular/core';
import { I18nService } from './core/i18n/i18n.service';
import { ToastCenter } from './core/toasts/toast-center';

export const TAB_TOOLS_CHUNK = new InjectionToken<() => Promise<readonly Provider[]>>('TAB_TOOLS_CHUNK', {
  providedIn: 'root',
  factory: () => () => import('./tab-tools').then((m) => m.tabToolProviders),
});

@Injectable({ providedIn: 'root' })
export class TabTools {
  readonly #chunk = inject(TAB_TOOLS_CHUNK);
  readonly #toasts = inject(ToastCenter);
  readonly #i18n = inject(I18nService);
  readonly #providers = signal<readonly Provider[] | null>(null);
  readonly #waiting = new Set<(providers: readonly Provider[]) => void>();
  #load: Promise<boolean> | null = null;

  /** True once every tab host has its services. */
  readonly loaded = computed(() => this.#providers() !== null);

  /** Fetches the services once; false when their chunk could not be had this time. */
  load(): Promise<boolean> {
    this.#load ??= this.#chunk().then(
      (providers) => {
        this.#providers.set(providers);
        // Each host makes its injector now, so whatever is drawn once `loaded` holds finds the services.
        for (const take of [...this.#waiting]) take(providers);
        this.#waiting.clear();
        return true;
      },
      () => {
        this.#load = null;
        this.#toasts.error(this.#i18n.t('app.loadFailed'), { key: 'load-failure' });
        return false;
      },
    );
    return this.#load;
  }

  /** Calls `take` with the services, now if they are here, else when they arrive; the returned function cancels. */
  whenLoaded(take: (providers: readonly Provider[]) => void): () => void {
    const providers = this.#providers();
    if (providers !== null) {
      take(providers);
      return () => {};
    }
    this.#waiting.add(take);
    return () => this.#waiting.delete(take);
  }
}

// The sticky "update" toast: shown the first time in a window's life that a release is available, never again.
import { Injectable, Injector, effect, inject, untracked } from '@angular/core';
import { I18nService } from '../i18n/i18n.service';
import { ToastCenter } from '../toasts/toast-center';
import { UpdateService } from './update.service';

@Injectable({ providedIn: 'root' })
export class UpdateAnnouncement {
  readonly #updates = inject(UpdateService);
  readonly #toasts = inject(ToastCenter);
  readonly #i18n = inject(I18nService);
  readonly #injector = inject(Injector);
  #started = false;
  #shown = false;

  start(): void {
    if (this.#started) return;
    this.#started = true;
    effect(
      () => {
        if (!this.#updates.updateAvailable() || this.#shown) return;
        this.#shown = true;
        untracked(() => this.#show());
      },
      { injector: this.#injector },
    );
  }

  #show(): void {
    const status = this.#updates.status();
    const t = (key: string, params?: Record<string, string>) => this.#i18n.t(key, params);
    const message =
      status.kind === 'available' ? t('app.updateReady', { version: status.version }) : t('app.updateReadyPlain');
    this.#toasts.info(message, {
      sticky: true,
      key: 'update',
      title: t('app.updateTitle'),
      detail: t('app.updateDetail'),
      action: { label: t('app.install'), run: () => void this.#updates.install() },
    });
  }
}

// How a finished paste is told: failures first, then skips when nothing else happened, else what was done.
import { inject } from '@angular/core';
import { I18nService } from '../../core/i18n/i18n.service';
import { ToastCenter } from '../../core/toasts/toast-center';
import type { ClipMode } from './clip';

/** What one paste did with its items. */
export interface PasteTally {
  done: number;
  failed: number;
  skipped: number;
  /** The items the paste took on (files only over the bridge). */
  readonly total: number;
}

export function emptyTally(total: number): PasteTally {
  return { done: 0, failed: 0, skipped: 0, total };
}

/** Made in the clipboard's injection context. */
export class PasteReport {
  readonly #toasts = inject(ToastCenter);
  readonly #i18n = inject(I18nService);

  /** A paste on one server or on the local disk. */
  items(tally: PasteTally, mode: ClipMode, dir: string): void {
    if (tally.failed > 0) {
      this.#toasts.error(this.#count('report.failed', tally.failed, { total: tally.total }), {
        detail: this.#t('report.failedDetail'),
      });
    } else if (tally.done === 0 && tally.skipped > 0) {
      this.#toasts.info(this.#count('report.skipped', tally.skipped), { detail: this.#t('report.skippedDetail') });
    } else {
      this.#toasts.success(this.#count(mode === 'cut' ? 'report.moved' : 'report.copied', tally.done), {
        detail: dir,
      });
    }
  }

  /** A paste of files from another server. */
  bridge(tally: PasteTally, mode: ClipMode, host: string, dir: string): void {
    if (tally.failed > 0) {
      this.#toasts.error(this.#count('bridge.failed', tally.failed, { total: tally.total }), {
        detail: this.#t('bridge.failedDetail'),
      });
    } else if (tally.done > 0) {
      this.#toasts.success(this.#count(mode === 'cut' ? 'bridge.moved' : 'bridge.copied', tally.done, { host }), {
        detail: dir,
      });
    } else if (tally.skipped > 0) {
      this.#toasts.info(this.#count('bridge.skipped', tally.skipped));
    }
  }

  /** "…One" for one, "…Many" otherwise. */
  #count(key: string, n: number, params: Record<string, unknown> = {}): string {
    return this.#t(`${key}${n === 1 ? 'One' : 'Many'}`, { n, ...params });
  }

  #t(key: string, params?: Record<string, unknown>): string {
    return this.#i18n.t(`explorer.clipboard.${key}`, params);
  }
}

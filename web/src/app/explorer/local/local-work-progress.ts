// The progress toast of a long copy or removal on this computer's disk. The back end reports under an id the page
// gives it; only work that is still running after a short while gets a toast, so a quick copy does not flash one.
// A copy's toast has a stop button, which cancels through the transfers' registry.
import { Injectable, inject } from '@angular/core';
import { listen } from '../../core/bridge';
import { cancelWork, type LocalProgressEvent } from '../../core/commands';
import { formatSize } from '../../core/i18n/formats';
import { I18nService } from '../../core/i18n/i18n.service';
import { ToastCenter, type ToastAction } from '../../core/toasts/toast-center';

export type LocalWorkKind = 'copy' | 'remove';

/** How long the work runs before its toast shows. */
export const LOCAL_PROGRESS_DELAY_MS = 400;

/** The back end's answer for a stopped copy. */
export const LOCAL_CANCELLED = 'VELMAR_CANCELLED';

let lastId = 0;

@Injectable({ providedIn: 'root' })
export class LocalWorkProgress {
  readonly #toasts = inject(ToastCenter);
  readonly #i18n = inject(I18nService);

  /** Runs `work` with a fresh progress id and shows its progress while it lasts; the result passes through. */
  async run<T>(kind: LocalWorkKind, name: string, work: (progressId: string) => Promise<T>): Promise<T> {
    const id = `local-${++lastId}-${Date.now()}`;
    const key = `local:${id}`;
    const stop: ToastAction | undefined =
      kind === 'copy'
        ? {
            label: this.#i18n.t('explorer.localWork.stop'),
            run: () => void cancelWork(id).catch(() => {}),
          }
        : undefined;
    let latest: LocalProgressEvent | null = null;
    let due = false;
    const show = () => {
      if (due && latest !== null) this.#toasts.progress(key, this.#line(kind, name, latest), stop);
    };
    const unlisten = await listen<LocalProgressEvent>('local:progress', ({ payload }) => {
      if (payload?.id !== id) return;
      latest = payload;
      show();
    });
    const timer = setTimeout(() => {
      due = true;
      show();
    }, LOCAL_PROGRESS_DELAY_MS);
    try {
      return await work(id);
    } finally {
      clearTimeout(timer);
      unlisten();
      this.#toasts.dismissKey(key);
    }
  }

  #line(kind: LocalWorkKind, name: string, progress: LocalProgressEvent): string {
    if (kind === 'remove') {
      return this.#i18n.t('explorer.localWork.removing', {
        name,
        done: progress.entries,
        total: progress.entriesTotal,
      });
    }
    return this.#i18n.t('explorer.localWork.copying', {
      name,
      done: formatSize(progress.bytes),
      total: formatSize(progress.bytesTotal),
      n: progress.entries,
      count: progress.entriesTotal,
    });
  }
}

// A progress toast for long multi-item work: a counter and a stop button from ten items on. One helper per use and
// per tab session; its toast key carries both, so one tab's batch never replaces another tab's toast.
import { inject, signal } from '@angular/core';
import { ToastCenter, type ToastAction } from '../toasts/toast-center';
import { TAB_SESSION_ID } from '../session-scope';

export type BatchName = 'delete' | 'paste' | 'trash' | 'trash-empty';

export interface BatchTexts {
  /** Shown below ten items. */
  working: string;
  /** Shown from ten items on. */
  counting: (done: number, total: number) => string;
  /** Label of the stop button; without it there is none. */
  stop?: string;
}

/** Marks one item as finished. */
export type ItemDone = () => void;
/** Tells whether the user asked to stop. */
export type StopRequested = () => boolean;

export const COUNTING_FROM = 10;

export class BatchProgress {
  readonly #busy = signal(false);
  readonly #interrupted = signal(false);

  /** A run is active. */
  readonly busy = this.#busy.asReadonly();
  /** The user pressed stop during the last run. */
  readonly interrupted = this.#interrupted.asReadonly();
  readonly key: string;

  constructor(
    private readonly toasts: ToastCenter,
    name: BatchName,
    sessionId: string | null,
  ) {
    this.key = `batch:${name}:${sessionId ?? 's1'}`;
  }

  /** The work's result, or "busy" without running anything when a run is already active. */
  async run<T>(
    count: number,
    texts: BatchTexts,
    work: (itemDone: ItemDone, stopRequested: StopRequested) => Promise<T> | T,
  ): Promise<T | 'busy'> {
    if (this.#busy()) return 'busy';
    this.#busy.set(true);
    this.#interrupted.set(false);

    let stop = false;
    let done = 0;
    const counting = count >= COUNTING_FROM;
    const action: ToastAction | undefined =
      counting && texts.stop !== undefined
        ? {
            label: texts.stop,
            run: () => {
              stop = true;
              this.#interrupted.set(true);
            },
          }
        : undefined;
    const line = () => (counting ? texts.counting(done, count) : texts.working);

    try {
      this.toasts.progress(this.key, line(), action);
      return await work(
        () => {
          done++;
          if (!stop) this.toasts.progress(this.key, line(), action);
        },
        () => stop,
      );
    } finally {
      this.toasts.dismissKey(this.key);
      this.#busy.set(false);
    }
  }
}

/** A helper for this use, stamped with the tab session of the injection context (none outside sessions). */
export function injectBatchProgress(name: BatchName): BatchProgress {
  return new BatchProgress(inject(ToastCenter), name, inject(TAB_SESSION_ID));
}

// Short messages of the window: at most four shown, each leaving after its kind's time unless sticky; a key makes a
// toast replaceable (a progress line, a repeated failure) instead of piling up.
import { DestroyRef, Injectable, inject, signal } from '@angular/core';
import { shownName } from '../shown-name';

export type ToastKind = 'success' | 'info' | 'error';

export interface ToastAction {
  label: string;
  run: () => void;
}

export interface Toast {
  readonly id: number;
  readonly kind: ToastKind;
  readonly message: string;
  readonly detail?: string;
  readonly title?: string;
  /** Milliseconds; 0 for sticky toasts. */
  readonly life: number;
  readonly sticky: boolean;
  readonly action?: ToastAction;
  readonly key?: string;
}

export interface ToastOptions {
  detail?: string;
  title?: string;
  life?: number;
  sticky?: boolean;
  action?: ToastAction;
  key?: string;
}

export const TOAST_LIFE: Readonly<Record<ToastKind, number>> = { success: 3500, info: 4500, error: 9000 };
export const MAX_TOASTS = 4;

interface Countdown {
  timer: ReturnType<typeof setTimeout> | null;
  start: number;
  remaining: number;
}

@Injectable({ providedIn: 'root' })
export class ToastCenter {
  readonly #toasts = signal<readonly Toast[]>([]);
  readonly #countdowns = new Map<number, Countdown>();
  #lastId = 0;
  #holding = false;

  /** The toasts shown, oldest first. */
  readonly toasts = this.#toasts.asReadonly();

  constructor() {
    inject(DestroyRef).onDestroy(() => {
      for (const id of [...this.#countdowns.keys()]) this.#stop(id);
    });
  }

  success(message: string, options?: string | ToastOptions): number {
    return this.#show('success', message, options);
  }

  info(message: string, options?: string | ToastOptions): number {
    return this.#show('info', message, options);
  }

  error(message: string, options?: string | ToastOptions): number {
    return this.#show('error', message, options);
  }

  dismiss(id: number): void {
    if (!this.#toasts().some((toast) => toast.id === id)) return;
    this.#stop(id);
    this.#toasts.update((list) => list.filter((toast) => toast.id !== id));
  }

  dismissKey(key: string): void {
    const found = this.#toasts().find((toast) => toast.key === key);
    if (found) this.dismiss(found.id);
  }

  /** Changes the message of the toast with this key in place, or shows it as a sticky info toast. */
  progress(key: string, message: string, action?: ToastAction): void {
    const shown = this.#toasts().find((toast) => toast.key === key);
    if (shown) {
      const text = shownName(message);
      this.#toasts.update((list) => list.map((toast) => (toast.id === shown.id ? { ...toast, message: text } : toast)));
    } else {
      this.info(message, { sticky: true, key, action });
    }
  }

  /** Pauses every countdown (the pointer rests on the toasts). */
  holdAll(): void {
    if (this.#holding) return;
    this.#holding = true;
    const now = Date.now();
    for (const countdown of this.#countdowns.values()) {
      if (countdown.timer === null) continue;
      clearTimeout(countdown.timer);
      countdown.timer = null;
      countdown.remaining = Math.max(0, countdown.remaining - (now - countdown.start));
    }
  }

  releaseAll(): void {
    if (!this.#holding) return;
    this.#holding = false;
    for (const [id, countdown] of this.#countdowns) this.#run(id, countdown);
  }

  #show(kind: ToastKind, message: string, options?: string | ToastOptions): number {
    const given: ToastOptions = typeof options === 'string' ? { detail: options } : (options ?? {});
    const sticky = given.sticky === true;
    const toast: Toast = {
      id: ++this.#lastId,
      kind,
      // Toast texts often carry a file name: none may read as another.
      message: shownName(message),
      life: sticky ? 0 : (given.life ?? TOAST_LIFE[kind]),
      sticky,
      ...(given.detail !== undefined && { detail: shownName(given.detail) }),
      ...(given.title !== undefined && { title: shownName(given.title) }),
      ...(given.action !== undefined && { action: given.action }),
      ...(given.key !== undefined && { key: given.key }),
    };

    let list = this.#toasts();
    if (toast.key !== undefined) {
      for (const same of list.filter((shown) => shown.key === toast.key)) this.#stop(same.id);
      list = list.filter((shown) => shown.key !== toast.key);
    }
    list = [...list, toast];
    for (const dropped of list.slice(0, Math.max(0, list.length - MAX_TOASTS))) this.#stop(dropped.id);
    this.#toasts.set(list.slice(-MAX_TOASTS));

    if (!sticky) {
      const countdown: Countdown = { timer: null, start: Date.now(), remaining: toast.life };
      this.#countdowns.set(toast.id, countdown);
      // A toast arriving under the pointer waits like the others.
      if (!this.#holding) this.#run(toast.id, countdown);
    }
    return toast.id;
  }

  #run(id: number, countdown: Countdown): void {
    countdown.start = Date.now();
    countdown.timer = setTimeout(() => this.dismiss(id), countdown.remaining);
  }

  #stop(id: number): void {
    const countdown = this.#countdowns.get(id);
    if (countdown?.timer) clearTimeout(countdown.timer);
    this.#countdowns.delete(id);
  }
}

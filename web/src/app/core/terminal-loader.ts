// The terminal emulator, its fit add-on and its style sheet, fetched by the first terminal drawn. The sheet is its
// own file (`xterm.css` beside the page), not part of the window's first styles; the emulator's cell measures are
// only right once it applies, so it is awaited with the code.
import { Injectable, inject } from '@angular/core';
import type { Terminal } from '@xterm/xterm';
import type { FitAddon } from '@xterm/addon-fit';
import { I18nService } from './i18n/i18n.service';
import { ToastCenter } from './toasts/toast-center';

export interface TerminalParts {
  readonly Terminal: typeof Terminal;
  readonly FitAddon: typeof FitAddon;
}

@Injectable({ providedIn: 'root' })
export class TerminalLoader {
  readonly #toasts = inject(ToastCenter);
  readonly #i18n = inject(I18nService);
  #sheet: Promise<void> | null = null;

  /** The emulator's parts; null, once said to the user, when one of them could not be had (the next call retries). */
  async load(): Promise<TerminalParts | null> {
    try {
      const [{ Terminal }, { FitAddon }] = await Promise.all([
        import('@xterm/xterm'),
        import('@xterm/addon-fit'),
        this.#styles(),
      ]);
      return { Terminal, FitAddon };
    } catch {
      this.#toasts.error(this.#i18n.t('app.loadFailed'), { key: 'load-failure' });
      return null;
    }
  }

  #styles(): Promise<void> {
    this.#sheet ??= new Promise<void>((resolve, reject) => {
      const link = document.createElement('link');
      link.rel = 'stylesheet';
      link.href = 'xterm.css';
      link.addEventListener('load', () => resolve(), { once: true });
      link.addEventListener(
        'error',
        () => {
          link.remove();
          this.#sheet = null;
          reject(new Error('xterm.css could not be loaded'));
        },
        { once: true },
      );
      document.head.append(link);
    });
    return this.#sheet;
  }
}

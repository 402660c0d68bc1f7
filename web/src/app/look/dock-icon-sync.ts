// The main window tells the host which accent the dock icon wears, at start and whenever it changes; the other
// windows share its icon. Rainbow has no picture of its own and shows Velmar's.
import { Injectable, effect, inject } from '@angular/core';
import { call } from '../core/commands';
import { isMainWindow } from '../core/window';
import { ThemeService } from './theme-service';

export function dockIconAccent(accent: string): string {
  return accent === 'rainbow' ? 'velmar' : accent;
}

@Injectable({ providedIn: 'root' })
export class DockIconSync {
  readonly #themes = inject(ThemeService);
  #started = false;

  start(): void {
    if (this.#started || !isMainWindow()) return;
    this.#started = true;
    effect(() => {
      // A desktop without a dock icon is no fault of the user's.
      void call('set_dock_icon', { accent: dockIconAccent(this.#themes.accent()) }).catch(() => {});
    });
  }
}

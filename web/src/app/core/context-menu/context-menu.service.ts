// The window's one context menu: views hand it their items with the pointer event; the menu component draws it.
import { Injectable, signal } from '@angular/core';
import type { MenuHeader, MenuItem } from './menu-item';

export interface MenuState {
  /** The pointer's client position. */
  readonly x: number;
  readonly y: number;
  readonly items: readonly MenuItem[];
  readonly header: MenuHeader | null;
}

@Injectable({ providedIn: 'root' })
export class ContextMenuService {
  readonly #state = signal<MenuState | null>(null);

  /** Null while closed. */
  readonly state = this.#state.asReadonly();

  /** Shows the menu at the event's position instead of the system's; replaces a menu already shown. */
  open(event: MouseEvent, items: readonly MenuItem[], header?: MenuHeader): void {
    event.preventDefault();
    event.stopPropagation();
    this.#state.set({ x: event.clientX, y: event.clientY, items, header: header ?? null });
  }

  close(): void {
    this.#state.set(null);
  }
}

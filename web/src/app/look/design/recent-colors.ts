// The colours picked lately, shared by every colour field and every window through local storage, and the count of
// open colour popovers, which design mode asks before it lets Escape close it.
import { Injectable, computed, inject, signal } from '@angular/core';
import { PageStorage } from '../../core/storage/page-storage';
import { readRecentColors, withRecentColor } from './color-math';

export const RECENT_COLORS_KEY = 'velmar:recent-colors';

@Injectable({ providedIn: 'root' })
export class RecentColors {
  readonly #storage = inject(PageStorage);
  readonly #colours = signal<readonly string[]>([]);
  readonly #openPopovers = signal(0);

  readonly colours = this.#colours.asReadonly();
  readonly popoverOpen = computed(() => this.#openPopovers() > 0);

  /** Read again each time a popover opens: another window may have added some. */
  reload(): void {
    this.#colours.set(readRecentColors(this.#storage.read(RECENT_COLORS_KEY)));
  }

  add(colour: string): void {
    const list = withRecentColor(readRecentColors(this.#storage.read(RECENT_COLORS_KEY)), colour);
    this.#colours.set(list);
    this.#storage.write(RECENT_COLORS_KEY, JSON.stringify(list));
  }

  popoverOpened(): void {
    this.#openPopovers.update((count) => count + 1);
  }

  popoverClosed(): void {
    this.#openPopovers.update((count) => Math.max(0, count - 1));
  }
}

// Opens a collapsed tree folder when a drag rests on it, so that the drop can go deeper without letting go.
import { DestroyRef, Injectable, Injector, inject } from '@angular/core';
import { LocalTree } from '../tree/local-tree';
import { RemoteTree } from '../tree/remote-tree';
import { TabSessions } from '../../sessions/tab-sessions';
import type { DropTarget } from './drag-router';

/** How long the pointer rests on a folder before it opens. */
export const SPRING_DELAY_MS = 700;

@Injectable({ providedIn: 'root' })
export class SpringOpen {
  readonly #tabs = inject(TabSessions);
  // The local tree is made on first use only, as its rows do.
  readonly #injector = inject(Injector);
  #timer: ReturnType<typeof setTimeout> | null = null;
  #waiting: string | null = null;

  constructor() {
    // The wait reaches for the trees through the injector: it must not outlive it.
    inject(DestroyRef).onDestroy(() => this.cancel());
  }

  /** Only tree folders count; staying on the folder already waiting keeps its wait running. */
  consider(target: DropTarget | null): void {
    const key = target?.via === 'tree' ? keyOf(target) : null;
    if (key !== null && key === this.#waiting) return;
    this.cancel();
    if (key === null || !target) return;
    this.#waiting = key;
    this.#timer = setTimeout(() => {
      this.#timer = null;
      this.#waiting = null;
      void this.#treeOf(target)?.springOpen(target.dir);
    }, SPRING_DELAY_MS);
  }

  cancel(): void {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
    this.#waiting = null;
  }

  #treeOf(target: DropTarget) {
    if (target.kind === 'local') return this.#injector.get(LocalTree);
    return this.#tabs.focused()?.service(RemoteTree) ?? null;
  }
}

function keyOf(target: DropTarget): string {
  return target.kind === 'local' ? `local:${target.dir}` : `${target.session.id}:${target.dir}`;
}

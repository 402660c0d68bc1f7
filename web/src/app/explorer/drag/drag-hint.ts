// What is being dragged in this window and where it would land, for the panes and trees to draw; and the label that
// follows the pointer, for the explorer to draw.
import { Injectable, signal } from '@angular/core';

/** "local" for the local disk. */
export const LOCAL_SIDE = 'local';

export interface DraggedEntry {
  readonly name: string;
  readonly isDir: boolean;
}

export interface DraggedItems {
  /** "local", or the id of the tab session whose pane or tree the entries come from. */
  readonly from: string;
  readonly fromDir: string;
  readonly entries: readonly DraggedEntry[];
}

export interface Hint {
  /** "local" or a tab session id. */
  readonly sessionId: string;
  /** The name of the hovered folder row. */
  readonly dir?: string;
  /** The path of the hovered tree folder. */
  readonly path?: string;
  /** The name of the entry row under the pointer. */
  readonly over?: string;
}

export interface DragLabel {
  readonly text: string;
  /** The pointer, in client coordinates. */
  readonly x: number;
  readonly y: number;
}

function sameHint(a: Hint | null, b: Hint | null): boolean {
  if (a === null || b === null) return a === b;
  return a.sessionId === b.sessionId && a.dir === b.dir && a.path === b.path && a.over === b.over;
}

@Injectable({ providedIn: 'root' })
export class DragHint {
  // Set at every frame of a drag: the same hint again must not redraw the rows.
  readonly #hint = signal<Hint | null>(null, { equal: sameHint });
  readonly #items = signal<DraggedItems | null>(null);
  readonly #label = signal<DragLabel | null>(null);

  readonly hint = this.#hint.asReadonly();
  readonly items = this.#items.asReadonly();
  readonly label = this.#label.asReadonly();

  set(hint: Hint | null): void {
    this.#hint.set(hint);
  }

  take(items: DraggedItems | null): void {
    this.#items.set(items);
  }

  moveLabel(label: DragLabel | null): void {
    this.#label.set(label);
  }

  clear(): void {
    this.#hint.set(null);
    this.#items.set(null);
    this.#label.set(null);
  }
}

/** The hint as one side sees it: null unless it aims at that side ("local" or a session id). */
export function hintOnSide(hint: Hint | null, side: string): Hint | null {
  return hint?.sessionId === side ? hint : null;
}

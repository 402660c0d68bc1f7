// What every view that drags entries does with the shared drag services: at each move, find the target, show it,
// scroll the list under the pointer, let a tree folder spring open and move the label; at the end, clear them all.
import { DOCUMENT, Injectable, inject } from '@angular/core';
import { ANIMATION_FRAMES } from './animation-frames';
import { DragAutoScroll } from './drag-auto-scroll';
import { DragHint, type DraggedItems } from './drag-hint';
import { DragRouter, type DropTarget } from './drag-router';
import { trackPointerDrag, type DragPoint } from './pointer-drag';
import { SpringOpen } from './spring-open';

/** A view whose rows drag entries inside the window. */
export interface DragSource {
  /** What is dragged, asked once the drag starts (the view may select the pressed row first). */
  take(): DraggedItems;
  /** Released after a drag: the drop is in the router's hands, which settle with whether it started work. */
  dropped?(started: Promise<boolean>): void;
}

@Injectable({ providedIn: 'root' })
export class DragFlow {
  readonly #document = inject(DOCUMENT);
  readonly #frames = inject(ANIMATION_FRAMES);
  readonly #hint = inject(DragHint);
  readonly #router = inject(DragRouter);
  readonly #scroll = inject(DragAutoScroll);
  readonly #spring = inject(SpringOpen);

  /** Follows a press in a view that drags inside the window only; the function returned aborts the drag. */
  track(press: PointerEvent, source: DragSource): () => void {
    let items: DraggedItems | null = null;
    return trackPointerDrag(
      this.#document,
      press,
      {
        start: () => {
          items = source.take();
          this.begin(items);
        },
        move: (point) => {
          if (items) this.follow(items, point);
        },
        drop: (point) => {
          if (items) source.dropped?.(this.finish(items, point));
        },
        cancel: () => {
          if (items) this.end();
        },
      },
      this.#frames,
    );
  }

  begin(items: DraggedItems): void {
    this.#hint.take(items);
  }

  /** One step of a drag inside the window; the target under the pointer. */
  follow(items: DraggedItems, point: DragPoint): DropTarget | null {
    const target = this.#router.targetAt(point.x, point.y);
    this.#hint.set(this.#router.hintFor(target, point));
    this.#scroll.follow(point.x, point.y);
    this.#spring.consider(target);
    this.#hint.moveLabel({ text: this.#router.describe(items, target, point.alt), x: point.x, y: point.y });
    return target;
  }

  /** The pointer left the window: nothing in it is aimed at any more, the dragged items stay. */
  leaveWindow(): void {
    this.#scroll.stop();
    this.#spring.cancel();
    this.#hint.set(null);
    this.#hint.moveLabel(null);
  }

  /** Ends the drag and drops at the point; true when something was started. */
  finish(items: DraggedItems, point: DragPoint): Promise<boolean> {
    const target = this.#router.targetAt(point.x, point.y);
    this.end();
    return this.#router.drop(items, target, point.alt);
  }

  end(): void {
    this.#scroll.stop();
    this.#spring.cancel();
    this.#hint.clear();
  }
}

// Scrolls the list under a dragging pointer when it comes near the list's top or bottom edge, faster the nearer it
// gets, so that a folder out of view can still be reached.
import { DOCUMENT, Injectable, inject } from '@angular/core';
import { ANIMATION_FRAMES } from './animation-frames';
import { elementsAt } from './elements-at';

/** The band along an edge where scrolling starts. */
export const EDGE_PX = 44;
/** The speed right at the edge, in pixels a frame. */
export const MAX_STEP_PX = 18;

/** Lists that scroll under a drag: marked ones, and the panes' lists and the trees, known by their own marks. */
const SCROLLERS = [
  '[data-scroll-drag]',
  '[data-testid="server-list"]',
  '[data-testid="file-pane-list"]',
  '[data-testid="file-pane-tree"]',
  '[role="tree"]',
].join(', ');

/** Pixels to scroll this frame for a pointer this far inside an edge: 18 at the edge, 1 at the band's inner end. */
export function edgeStep(distance: number): number {
  if (distance < 0 || distance >= EDGE_PX) return 0;
  return Math.ceil(((EDGE_PX - distance) / EDGE_PX) * MAX_STEP_PX);
}

/** The signed scroll for this container and pointer: up is negative; 0 when it cannot or need not move. */
export function scrollDelta(container: Element, x: number, y: number): number {
  const box = container.getBoundingClientRect();
  if (x < box.left || x > box.right || y < box.top || y > box.bottom) return 0;
  const up = edgeStep(y - box.top);
  if (up > 0 && container.scrollTop > 0) return -up;
  const down = edgeStep(box.bottom - y);
  if (down > 0 && container.scrollTop + container.clientHeight < container.scrollHeight) return down;
  return 0;
}

function canScroll(container: Element): boolean {
  return container.scrollHeight > container.clientHeight;
}

@Injectable({ providedIn: 'root' })
export class DragAutoScroll {
  readonly #document = inject(DOCUMENT);
  readonly #frames = inject(ANIMATION_FRAMES);
  #point: { x: number; y: number } | null = null;
  #frame: number | null = null;

  /** Records the pointer and keeps scrolling, a step a frame, until `stop`. */
  follow(x: number, y: number): void {
    this.#point = { x, y };
    this.#frame ??= this.#frames.request(this.#step);
  }

  stop(): void {
    this.#point = null;
    if (this.#frame !== null) this.#frames.cancel(this.#frame);
    this.#frame = null;
  }

  readonly #step = (): void => {
    this.#frame = null;
    const point = this.#point;
    if (!point) return;
    const container = this.#containerAt(point.x, point.y);
    const delta = container ? scrollDelta(container, point.x, point.y) : 0;
    if (container && delta !== 0) container.scrollTop += delta;
    this.#frame = this.#frames.request(this.#step);
  };

  /** The first element at the point whose nearest list can scroll vertically: that list. */
  #containerAt(x: number, y: number): Element | null {
    for (const element of elementsAt(this.#document, x, y)) {
      const container = element.closest(SCROLLERS);
      if (container && canScroll(container)) return container;
    }
    return null;
  }
}

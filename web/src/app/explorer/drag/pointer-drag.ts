// Turns a pointer press into a drag once the pointer has travelled far enough, so that a plain click stays a click.
// The browser's own drag and drop is not used: it cannot carry a drag to another window of ours nor draw our label.
import { browserFrames, type AnimationFrames } from './animation-frames';

/** How far the pointer travels from the press before a drag starts. */
export const DRAG_THRESHOLD_PX = 5;

/** The body carries this class for as long as a drag runs. */
export const DRAGGING_CLASS = 'is-dragging';

export interface DragPoint {
  /** Client coordinates. */
  readonly x: number;
  readonly y: number;
  /** Alt held: copy instead of move. */
  readonly alt: boolean;
  readonly event: PointerEvent;
}

export interface DragCallbacks {
  start(point: DragPoint): void;
  /** At most once a frame, with the latest position, and only once the drag has started. */
  move(point: DragPoint): void;
  drop(point: DragPoint): void;
  /** A press released before the drag started (a click), a cancelled pointer, or an abort while dragging. */
  cancel(point: DragPoint | null): void;
}

function pointOf(event: PointerEvent): DragPoint {
  return { x: event.clientX, y: event.clientY, alt: event.altKey, event };
}

/** Follows the pointer from this press; the function returned aborts the drag. */
export function trackPointerDrag(
  doc: Document,
  press: PointerEvent,
  callbacks: DragCallbacks,
  frames: AnimationFrames = browserFrames,
): () => void {
  const originX = press.clientX;
  const originY = press.clientY;
  const pointerId = press.pointerId;
  let dragging = false;
  let ended = false;
  let latest: PointerEvent | null = null;
  let frame: number | null = null;

  const samePointer = (event: PointerEvent) =>
    pointerId === undefined || event.pointerId === undefined || event.pointerId === pointerId;

  const flush = () => {
    frame = null;
    if (!dragging || !latest) return;
    callbacks.move(pointOf(latest));
  };

  const onMove = (event: PointerEvent) => {
    if (!samePointer(event)) return;
    latest = event;
    if (!dragging) {
      if (Math.hypot(event.clientX - originX, event.clientY - originY) < DRAG_THRESHOLD_PX) return;
      dragging = true;
      doc.body.classList.add(DRAGGING_CLASS);
      capture(true);
      callbacks.start(pointOf(event));
    }
    frame ??= frames.request(flush);
  };

  const onUp = (event: PointerEvent) => {
    if (!samePointer(event)) return;
    const started = finish();
    if (started) callbacks.drop(pointOf(event));
    else callbacks.cancel(pointOf(event));
  };

  const onCancel = (event: PointerEvent) => {
    if (!samePointer(event)) return;
    finish();
    callbacks.cancel(pointOf(event));
  };

  // Captured by the body, the pointer keeps reporting while it is outside the window: a drag to another one needs it.
  function capture(on: boolean): void {
    if (pointerId === undefined) return;
    try {
      if (on) doc.body.setPointerCapture?.(pointerId);
      else if (doc.body.hasPointerCapture?.(pointerId)) doc.body.releasePointerCapture(pointerId);
    } catch {
      // The pointer is already gone; there is nothing to hold.
    }
  }

  /** Removes every trace of the drag; tells whether one had started. */
  function finish(): boolean {
    if (ended) return false;
    ended = true;
    doc.removeEventListener('pointermove', onMove);
    doc.removeEventListener('pointerup', onUp);
    doc.removeEventListener('pointercancel', onCancel);
    if (frame !== null) frames.cancel(frame);
    frame = null;
    if (dragging) {
      capture(false);
      doc.body.classList.remove(DRAGGING_CLASS);
    }
    return dragging;
  }

  doc.addEventListener('pointermove', onMove);
  doc.addEventListener('pointerup', onUp);
  doc.addEventListener('pointercancel', onCancel);

  return () => {
    if (finish()) callbacks.cancel(null);
  };
}

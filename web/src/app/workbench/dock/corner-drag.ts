// Where a vertical and a horizontal handle meet, one press moves both: the handles within reach of the pointer,
// kept only when they span both axes.

export const CORNER_PX = 6;

export interface HandleBox {
  readonly axis: 'x' | 'y';
  readonly left: number;
  readonly top: number;
  readonly right: number;
  readonly bottom: number;
}

function distance(box: HandleBox, x: number, y: number): number {
  const dx = Math.max(box.left - x, 0, x - box.right);
  const dy = Math.max(box.top - y, 0, y - box.bottom);
  return Math.hypot(dx, dy);
}

/** Indices of the boxes a press at (x, y) moves together; empty when the pointer is not at a corner. */
export function cornerHandles(boxes: readonly HandleBox[], x: number, y: number): number[] {
  const near = boxes.flatMap((box, index) => (distance(box, x, y) <= CORNER_PX ? [index] : []));
  const axes = new Set(near.map((index) => boxes[index].axis));
  return axes.size === 2 ? near : [];
}

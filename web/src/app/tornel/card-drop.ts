// Where a dragged card would land, from the places of the category areas and the other cards.
import type { DropTarget } from './tornel-scripts';

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface Area {
  folder: string;
  box: Box;
}

export interface CardPlace {
  folder: string;
  path: string;
  box: Box;
}

const inside = (box: Box, x: number, y: number): boolean =>
  x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;

/** Distance from a point to a box (0 inside it). */
function distance(box: Box, x: number, y: number): number {
  const dx = Math.max(box.left - x, 0, x - box.right);
  const dy = Math.max(box.top - y, 0, y - box.bottom);
  return Math.hypot(dx, dy);
}

/**
 * The category under the point (else the nearest one) and the card the dragged one goes before: the nearest card
 * when the point is above its bottom and left of its middle, else the card after it (none: at the end).
 */
export function dropTargetAt(
  x: number,
  y: number,
  areas: readonly Area[],
  cards: readonly CardPlace[],
): DropTarget | null {
  if (areas.length === 0) return null;
  const area =
    areas.find((a) => inside(a.box, x, y)) ??
    areas.reduce((best, a) => (distance(a.box, x, y) < distance(best.box, x, y) ? a : best));
  const own = cards.filter((card) => card.folder === area.folder);
  if (own.length === 0) return { folder: area.folder, before: null };
  const nearest = own.reduce((best, card) => (distance(card.box, x, y) < distance(best.box, x, y) ? card : best));
  const middle = (nearest.box.left + nearest.box.right) / 2;
  if (y <= nearest.box.bottom && x < middle) return { folder: area.folder, before: nearest.path };
  const next = own[own.indexOf(nearest) + 1];
  return { folder: area.folder, before: next?.path ?? null };
}

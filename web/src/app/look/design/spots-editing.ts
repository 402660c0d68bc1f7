// Editing the free gradient's spots: adding, removing, dragging and changing one spot. Each step gives a new list;
// the appearance service's load rules check it again before it reaches the style.
import { MAX_SPOTS, type Spot } from '../appearance-rules';

export interface SpotsEdit {
  readonly spots: readonly Spot[];
  readonly selected: number;
}

/** A new spot in the middle, on the glow colour fewer spots use; it becomes the selected one. */
export function addSpot(spots: readonly Spot[], selected: number): SpotsEdit {
  if (spots.length >= MAX_SPOTS) return { spots, selected };
  const second = spots.filter((spot) => spot.color === 1).length;
  const spot: Spot = {
    shape: 'spot',
    x: 50,
    y: 50,
    size: 45,
    angle: 112,
    color: second < spots.length / 2 ? 1 : 0,
    tint: null,
    alpha: 100,
  };
  return { spots: [...spots, spot], selected: spots.length };
}

/** Takes away the selected spot, one always staying; the selection moves to the one before. */
export function removeSpot(spots: readonly Spot[], selected: number): SpotsEdit {
  if (spots.length <= 1) return { spots, selected };
  return { spots: spots.filter((_, index) => index !== selected), selected: Math.max(0, selected - 1) };
}

export function patchSpot(spots: readonly Spot[], index: number, patch: Partial<Spot>): readonly Spot[] {
  return spots.map((spot, at) => (at === index ? { ...spot, ...patch } : spot));
}

/** Where a pointer stands in the box, as the spot's whole percentages, held within −20…120. */
export function pointInBox(
  box: { readonly left: number; readonly top: number; readonly width: number; readonly height: number },
  clientX: number,
  clientY: number,
): { readonly x: number; readonly y: number } {
  const share = (offset: number, length: number) =>
    Math.min(120, Math.max(-20, Math.round(length > 0 ? (offset / length) * 100 : 0)));
  return { x: share(clientX - box.left, box.width), y: share(clientY - box.top, box.height) };
}

/** The spot nearest to a point of the box (in its percentages). */
export function nearestSpot(spots: readonly Spot[], x: number, y: number): number {
  let best = 0;
  let bestDistance = Infinity;
  spots.forEach((spot, index) => {
    const distance = (spot.x - x) ** 2 + (spot.y - y) ** 2;
    if (distance < bestDistance) [best, bestDistance] = [index, distance];
  });
  return best;
}

/** A slider's value when it is a whole number, else null: anything else is ignored. */
export function wholeNumber(value: unknown): number | null {
  const number = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  return typeof number === 'number' && Number.isInteger(number) ? number : null;
}

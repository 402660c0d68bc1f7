// Moving the handle between two children of a split, and the sizes under which a child is closed on release.

/** Neither child of a handle gets smaller than this while dragging. */
export const MIN_CHILD_PX = 48;
/** A child smaller than this when the handle is released is closed. */
export const COLLAPSE_PX = 96;
/** The minimum share when the split's pixel size is unknown. */
export const MIN_SHARE_UNKNOWN = 0.08;

/**
 * The shares after moving handle `index` by `delta` share units from where the drag started: the pair keeps its sum
 * and each side keeps at least half the pair or 48 px worth of share, whichever is smaller.
 */
export function resizeShares(
  start: readonly number[],
  index: number,
  delta: number,
  pxPerUnit: number | null,
): number[] {
  const sizes = [...start];
  if (index < 0 || index + 1 >= start.length || !Number.isFinite(delta)) return sizes;
  const pair = start[index] + start[index + 1];
  const known = pxPerUnit !== null && pxPerUnit > 0 && Number.isFinite(pxPerUnit);
  const minimum = Math.min(pair / 2, known ? MIN_CHILD_PX / pxPerUnit : MIN_SHARE_UNKNOWN);
  const first = Math.max(minimum, Math.min(pair - minimum, start[index] + delta));
  sizes[index] = first;
  sizes[index + 1] = pair - first;
  return sizes;
}

/** Whether a child of this share is under the collapse size; never when the pixel size is unknown. */
export function isTiny(share: number, pxPerUnit: number | null): boolean {
  return pxPerUnit !== null && pxPerUnit > 0 && share * pxPerUnit < COLLAPSE_PX;
}

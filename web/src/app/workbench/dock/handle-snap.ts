// A dragged handle lines up with the other handles of its axis when it comes within a few pixels of one.

export const SNAP_PX = 6;

/** The offset after snapping: onto the nearest other centre line within 6 px of where the handle would be. */
export function snapOffset(startCentre: number, offset: number, others: readonly number[]): number {
  const position = startCentre + offset;
  let best: number | null = null;
  for (const centre of others) {
    const distance = Math.abs(centre - position);
    if (distance <= SNAP_PX && (best === null || distance < Math.abs(best - position))) best = centre;
  }
  return best === null ? offset : best - startCentre;
}

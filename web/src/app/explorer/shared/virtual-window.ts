// Which rows of a long list are drawn: only those in view plus a margin, so a folder of 10,000 entries scrolls as
// lightly as one of ten. Rows have one fixed height; the list keeps its full height with padding above and below.

export interface RowWindow {
  /** Index of the first drawn row. */
  readonly start: number;
  /** One past the last drawn row. */
  readonly end: number;
  /** Padding above the first drawn row, in pixels. */
  readonly before: number;
  /** Padding below the last drawn row, in pixels. */
  readonly after: number;
}

export const OVERSCAN_ROWS = 12;

export function rowWindow(
  count: number,
  rowHeight: number,
  scrollTop: number,
  viewHeight: number,
  overscan = OVERSCAN_ROWS,
): RowWindow {
  if (count === 0 || rowHeight <= 0) return { start: 0, end: 0, before: 0, after: 0 };
  // Before the first layout the view has no height: draw one screenful so the list is never blank.
  const height = viewHeight > 0 ? viewHeight : 40 * rowHeight;
  const first = Math.floor(Math.max(0, scrollTop) / rowHeight);
  const start = Math.max(0, Math.min(count, first - overscan));
  const end = Math.min(count, first + Math.ceil(height / rowHeight) + overscan);
  return { start, end, before: start * rowHeight, after: (count - end) * rowHeight };
}

/** The scroll position that brings a row into view, or null when it is in view already. */
export function scrollToShow(index: number, rowHeight: number, scrollTop: number, viewHeight: number): number | null {
  const top = index * rowHeight;
  if (top < scrollTop) return top;
  if (top + rowHeight > scrollTop + viewHeight) return top + rowHeight - viewHeight;
  return null;
}

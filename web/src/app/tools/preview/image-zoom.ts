// The image view's zoom: fitted to the panel, or a factor of the natural size, in steps of 1.25 between 0.1 and 8.

export type ImageZoom = 'fit' | number;

export const ZOOM_STEP = 1.25;
export const ZOOM_MIN = 0.1;
export const ZOOM_MAX = 8;

/** One step larger; a fitted image starts from its natural size. */
export function zoomIn(zoom: ImageZoom): number {
  return Math.min(ZOOM_MAX, (zoom === 'fit' ? 1 : zoom) * ZOOM_STEP);
}

/** One step smaller; a fitted image starts from its natural size. */
export function zoomOut(zoom: ImageZoom): number {
  return Math.max(ZOOM_MIN, (zoom === 'fit' ? 1 : zoom) / ZOOM_STEP);
}

/** The whole percentage a factor shows as. */
export function zoomPercent(zoom: number): number {
  return Math.round(zoom * 100);
}

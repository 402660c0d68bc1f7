// How a picture is framed into the small square a logo is: where it is drawn for a zoom and an offset, how far it may
// move, which files are refused before decoding, and the encoding of the stored square.

/** The stored square's side in pixels. */
export const LOGO_SIDE = 128;
/** The on-screen stage's side in CSS pixels. */
export const STAGE_SIDE = 184;
/** The dashed safe margin, as a fraction of the side. */
export const SAFE_INSET = 0.11;
export const MAX_LOGO_CHARS = 262_144;
export const MAX_IMAGE_BYTES = 8 * 1024 * 1024;
export const ZOOM_MIN = 50;
export const ZOOM_MAX = 300;
export const ZOOM_STEP = 5;
export const LOGO_ACCEPT = 'image/png,image/jpeg,image/webp,image/gif,image/svg+xml';

export interface CropFrame {
  /** Percent. */
  readonly zoom: number;
  /** Fractions of the square's side. */
  readonly offset: { readonly x: number; readonly y: number };
}

export const START_FRAME: CropFrame = { zoom: 100, offset: { x: 0, y: 0 } };

export interface Placement {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
}

/** Where a w × h picture lands in a square of the side: fitted whole at zoom 100, centred, then moved. */
export function placement(width: number, height: number, side: number, frame: CropFrame): Placement {
  const scale = Math.min(side / width, side / height) * (frame.zoom / 100);
  const drawnWidth = width * scale;
  const drawnHeight = height * scale;
  return {
    x: (side - drawnWidth) / 2 + frame.offset.x * side,
    y: (side - drawnHeight) / 2 + frame.offset.y * side,
    width: drawnWidth,
    height: drawnHeight,
  };
}

/** The limit of one axis: a picture larger than the square keeps covering it, a smaller one stays inside. */
function limit(relative: number): number {
  return relative > 1 ? (relative - 1) / 2 : (1 - relative) / 2;
}

function clampTo(value: number, bound: number): number {
  return Math.min(bound, Math.max(-bound, value));
}

/** The frame with its offset brought back within what the zoom allows for a w × h picture. */
export function clampFrame(width: number, height: number, frame: CropFrame): CropFrame {
  const fit = Math.min(1 / width, 1 / height) * (frame.zoom / 100);
  return {
    zoom: frame.zoom,
    offset: {
      x: clampTo(frame.offset.x, limit(width * fit)),
      y: clampTo(frame.offset.y, limit(height * fit)),
    },
  };
}

/** A zoom the slider can hold. */
export function zoomWithin(zoom: number): number {
  const stepped = Math.round(zoom / ZOOM_STEP) * ZOOM_STEP;
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, stepped));
}

export type CropFailure =
  'notImage' | 'tooLarge' | 'svgUndecodable' | 'unreadable' | 'noCanvas' | 'tooLargeReduced' | 'renderFailed';

/** Why a chosen file is refused before it is decoded, or null. */
export function fileRefusal(file: { readonly type: string; readonly size: number }): CropFailure | null {
  if (!file.type.startsWith('image/')) return 'notImage';
  if (file.size > MAX_IMAGE_BYTES) return 'tooLarge';
  return null;
}

/** The failure of a decoding that did not succeed. */
export function decodeFailure(type: string): CropFailure {
  return type === 'image/svg+xml' ? 'svgUndecodable' : 'unreadable';
}

/** A drawing surface as the encoder needs it. */
export interface LogoCanvas {
  toDataURL(type: string, quality?: number): string;
}

/** The square as a data URL: WebP, or PNG where the WebP encoder is missing; too long a result is refused. */
export function encodeLogo(canvas: LogoCanvas): { logo: string } | { failure: CropFailure } {
  let logo = canvas.toDataURL('image/webp', 0.9);
  if (!logo.startsWith('data:image/webp')) logo = canvas.toDataURL('image/png');
  return logo.length > MAX_LOGO_CHARS ? { failure: 'tooLargeReduced' } : { logo };
}

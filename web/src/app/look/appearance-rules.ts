// The appearance record: the load rules that turn whatever storage, another window or a file holds into a record
// the style may use, and the CSS values made from it. Nothing leaves here unchecked.
import { DEFAULT_APPEARANCE, DEFAULT_SPOTS } from '../core/settings/appearance-defaults';
import { isHexColor, isMarkImage } from './look-checks';

export const GRADIENTS = ['none', 'halo', 'aube', 'aurore', 'maille', 'voute', 'libre'] as const;
export const PANELS = ['opaque', 'translucide'] as const;
export const RADII = ['net', 'doux', 'rond', 'libre'] as const;
export const TEXT_SIZES = ['petit', 'normal', 'grand'] as const;
export const MARK_MODES = ['silhouette', 'image'] as const;
export const SPOT_SHAPES = ['spot', 'beam', 'edge', 'ring'] as const;
export const MAX_SPOTS = 6;

export interface Spot {
  readonly shape: (typeof SPOT_SHAPES)[number];
  readonly x: number;
  readonly y: number;
  readonly size: number;
  readonly angle: number;
  readonly color: 0 | 1;
  readonly tint: string | null;
  readonly alpha: number;
}

export interface Appearance {
  readonly gradient: (typeof GRADIENTS)[number];
  readonly intensity: number;
  readonly colors: { readonly from: string; readonly to: string } | null;
  readonly spots: readonly Spot[];
  readonly panels: (typeof PANELS)[number];
  readonly radius: (typeof RADII)[number];
  readonly radiusPx: number;
  readonly text: (typeof TEXT_SIZES)[number];
  readonly watermark: boolean;
  readonly markOpacity: number;
  readonly markSize: number;
  readonly markColor: string | null;
  readonly markImage: string | null;
  readonly markMode: (typeof MARK_MODES)[number];
}

export const DEFAULT_RECORD: Appearance = DEFAULT_APPEARANCE;

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));
const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

function member<T extends string>(list: readonly T[], value: unknown, fallback: T): T {
  return list.includes(value as T) ? (value as T) : fallback;
}

/** A finite number clamped to the range, else the fallback. */
function ranged(value: unknown, min: number, max: number, fallback: number): number {
  return finite(value) ? clamp(value, min, max) : fallback;
}

function intensityOf(value: unknown): number {
  if (value === 'doux') return 35;
  if (value === 'marque') return 72;
  return finite(value) ? clamp(Math.round(value), 0, 100) : DEFAULT_APPEARANCE.intensity;
}

function spotOf(value: unknown, index: number): Spot {
  const fallback = DEFAULT_SPOTS[index] ?? DEFAULT_SPOTS[0];
  const raw = (typeof value === 'object' && value !== null ? value : {}) as Record<string, unknown>;
  return {
    shape: member(SPOT_SHAPES, raw['shape'], fallback.shape),
    x: ranged(raw['x'], -20, 120, fallback.x),
    y: ranged(raw['y'], -20, 120, fallback.y),
    size: ranged(raw['size'], 10, 120, fallback.size),
    angle: ranged(raw['angle'], 0, 360, fallback.angle),
    color: raw['color'] === 1 ? 1 : 0,
    tint: isHexColor(raw['tint']) ? raw['tint'] : null,
    alpha: ranged(raw['alpha'], 10, 200, 100),
  };
}

function colorsOf(value: unknown): Appearance['colors'] {
  if (typeof value !== 'object' || value === null) return null;
  const { from, to } = value as Record<string, unknown>;
  return isHexColor(from) && isHexColor(to) ? { from, to } : null;
}

/** The record the style may use, field by field from whatever was read. */
export function loadAppearance(value: unknown): Appearance {
  const raw = (typeof value === 'object' && value !== null && !Array.isArray(value) ? value : {}) as Record<
    string,
    unknown
  >;
  const spots = Array.isArray(raw['spots']) && raw['spots'].length > 0 ? raw['spots'].slice(0, MAX_SPOTS) : null;
  return {
    gradient: member(GRADIENTS, raw['gradient'], DEFAULT_APPEARANCE.gradient),
    intensity: intensityOf(raw['intensity']),
    colors: colorsOf(raw['colors']),
    spots: spots ? spots.map(spotOf) : DEFAULT_SPOTS,
    panels: member(PANELS, raw['panels'], DEFAULT_APPEARANCE.panels),
    radius: member(RADII, raw['radius'], DEFAULT_APPEARANCE.radius),
    radiusPx: ranged(raw['radiusPx'], 0, 24, DEFAULT_APPEARANCE.radiusPx),
    text: member(TEXT_SIZES, raw['text'], DEFAULT_APPEARANCE.text),
    watermark: typeof raw['watermark'] === 'boolean' ? raw['watermark'] : DEFAULT_APPEARANCE.watermark,
    markOpacity: ranged(raw['markOpacity'], 0, 30, DEFAULT_APPEARANCE.markOpacity),
    markSize: ranged(raw['markSize'], 20, 200, DEFAULT_APPEARANCE.markSize),
    markColor: isHexColor(raw['markColor']) ? raw['markColor'] : null,
    markImage: isMarkImage(raw['markImage']) ? raw['markImage'] : null,
    markMode: member(MARK_MODES, raw['markMode'], DEFAULT_APPEARANCE.markMode),
  };
}

/** The free radius's seven properties: three radii and four spaces, all from one number of pixels. */
export function freeRadiusProperties(radiusPx: number): Record<string, string> {
  const r = radiusPx;
  const i = Math.round(5.5 + r / 7);
  return {
    '--radius-lg': `${r}px`,
    '--radius-md': `${Math.round(r * 0.62)}px`,
    '--radius-sm': `${Math.round(r * 0.38)}px`,
    '--space-xs': `${i}px`,
    '--space-sm': `${Math.round(1.5 * i)}px`,
    '--space-md': `${2 * i}px`,
    '--space-lg': `${Math.round(3 * i)}px`,
  };
}

/** A six-digit colour as rgba() at the given opacity. */
export function hexRgba(hex: string, alpha: number): string {
  const n = Number.parseInt(hex.slice(1), 16);
  return `rgba(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255}, ${alpha})`;
}

/** The colour of a spot: its tint at its strength, else the glow variable, mixed with transparency below 100 %. */
export function spotColor(spot: Spot): string {
  const base = spot.color === 1 ? 0.45 : 0.62;
  if (spot.tint !== null) return hexRgba(spot.tint, Number(Math.min(1, (base * spot.alpha) / 100).toFixed(3)));
  const glow = spot.color === 1 ? 'var(--glow2)' : 'var(--glow)';
  return spot.alpha === 100
    ? glow
    : `color-mix(in srgb, ${glow} ${Math.round(Math.min(100, spot.alpha))}%, transparent)`;
}

/** Where a beam's band is centred along its angle, in % of the gradient line. */
export function beamCentre(x: number, y: number, angle: number): number {
  const a = (angle * Math.PI) / 180;
  return 50 + ((x - 50) * Math.sin(a) + (50 - y) * Math.cos(a)) / (Math.abs(Math.sin(a)) + Math.abs(Math.cos(a)));
}

const pct = (value: number) => `${Number(value.toFixed(1))}%`;

export function spotGradient(spot: Spot): string {
  const colour = spotColor(spot);
  const at = `at ${spot.x}% ${spot.y}%`;
  const s = spot.size;
  switch (spot.shape) {
    case 'spot':
      return `radial-gradient(${s}% ${s}% ${at}, ${colour}, transparent 68%)`;
    case 'edge':
      return `radial-gradient(${Number((2.4 * s).toFixed(1))}% ${Number((0.5 * s).toFixed(1))}% ${at}, ${colour}, transparent 70%)`;
    case 'ring':
      return `radial-gradient(${s}% ${s}% ${at}, transparent 40%, ${colour} 58%, transparent 78%)`;
    case 'beam': {
      const c = beamCentre(spot.x, spot.y, spot.angle);
      const from = clamp(c - s / 2, 0, 100);
      const to = clamp(c + s / 2, 0, 100);
      return `linear-gradient(${spot.angle}deg, transparent ${pct(from)}, ${colour} ${pct(c)}, transparent ${pct(to)})`;
    }
  }
}

// The look in effect until the theme engine arrives: the system's light or dark scheme, the Velmar accent and the
// default appearance record. The configuration export writes these, so they are the values the tokens draw.

export type EffectiveTheme = 'light' | 'dark' | 'contrast';

export const DEFAULT_ACCENT = 'velmar';

export const DEFAULT_SPOTS = [
  { shape: 'spot', x: 10, y: 0, size: 55, angle: 112, color: 0, tint: null, alpha: 100 },
  { shape: 'spot', x: 92, y: 100, size: 48, angle: 112, color: 1, tint: null, alpha: 100 },
] as const;

export const DEFAULT_APPEARANCE = {
  gradient: 'none',
  intensity: 35,
  colors: null,
  spots: DEFAULT_SPOTS,
  panels: 'opaque',
  radius: 'doux',
  radiusPx: 12,
  text: 'normal',
  watermark: false,
  markOpacity: 6,
  markSize: 100,
  markColor: null,
  markImage: null,
  markMode: 'silhouette',
} as const;

/** Without a theme attribute the style sheet follows the system: light when it prefers light, else dark. */
export function systemTheme(): EffectiveTheme {
  return globalThis.matchMedia?.('(prefers-color-scheme: light)').matches ? 'light' : 'dark';
}

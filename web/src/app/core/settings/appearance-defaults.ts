// The look's defaults: the Velmar accent and the appearance record a window starts from when nothing is stored.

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

// The colour field's arithmetic: hex texts as the user types them, the RGB, HSL and HSV forms the picker edits, and
// the contrast ratio between two colours. Every colour leaves as six lower-case hex digits after "#".
import { contrastOf } from '../../core/colour-contrast';
import { isHexColor } from '../look-checks';

export interface Rgb {
  readonly r: number;
  readonly g: number;
  readonly b: number;
}

/** h 0…360, s and v 0…1. */
export interface Hsv {
  readonly h: number;
  readonly s: number;
  readonly v: number;
}

/** h 0…360, s and l 0…100. */
export interface Hsl {
  readonly h: number;
  readonly s: number;
  readonly l: number;
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** A typed hex colour: three or six digits, with or without "#"; null for anything else. */
export function parseHex(text: string): string | null {
  const match = /^#?([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/.exec(text.trim());
  if (!match) return null;
  const digits = match[1].length === 3 ? [...match[1]].map((digit) => digit + digit).join('') : match[1];
  return `#${digits.toLowerCase()}`;
}

export function hexToRgb(hex: string): Rgb {
  const value = isHexColor(hex) ? Number.parseInt(hex.slice(1), 16) : 0;
  return { r: (value >> 16) & 255, g: (value >> 8) & 255, b: value & 255 };
}

/** Each channel rounded and held within 0…255. */
export function rgbToHex({ r, g, b }: Rgb): string {
  return `#${[r, g, b]
    .map((channel) =>
      Math.round(clamp(channel, 0, 255))
        .toString(16)
        .padStart(2, '0'),
    )
    .join('')}`;
}

/** The typed R, G, B fields as a colour; null when one is not a number. */
export function rgbFields(r: string, g: string, b: string): string | null {
  const channels = [r, g, b].map((text) => (text.trim() === '' ? Number.NaN : Number(text)));
  if (!channels.every(Number.isFinite)) return null;
  return rgbToHex({ r: channels[0], g: channels[1], b: channels[2] });
}

/** The typed H, S, L fields as a colour (H within 0…360, S and L within 0…100); null when one is not a number. */
export function hslFields(h: string, s: string, l: string): string | null {
  const values = [h, s, l].map((text) => (text.trim() === '' ? Number.NaN : Number(text)));
  if (!values.every(Number.isFinite)) return null;
  return rgbToHex(hslToRgb({ h: clamp(values[0], 0, 360), s: clamp(values[1], 0, 100), l: clamp(values[2], 0, 100) }));
}

export function rgbToHsv({ r, g, b }: Rgb): Hsv {
  const [red, green, blue] = [r / 255, g / 255, b / 255];
  const max = Math.max(red, green, blue);
  const delta = max - Math.min(red, green, blue);
  return { h: hueOf(red, green, blue, max, delta), s: max === 0 ? 0 : delta / max, v: max };
}

export function hsvToRgb({ h, s, v }: Hsv): Rgb {
  const channel = (n: number) => {
    const k = (n + h / 60) % 6;
    return 255 * (v - v * s * Math.max(0, Math.min(k, 4 - k, 1)));
  };
  return { r: channel(5), g: channel(3), b: channel(1) };
}

export function rgbToHsl({ r, g, b }: Rgb): Hsl {
  const [red, green, blue] = [r / 255, g / 255, b / 255];
  const max = Math.max(red, green, blue);
  const min = Math.min(red, green, blue);
  const delta = max - min;
  const l = (max + min) / 2;
  const s = delta === 0 ? 0 : delta / (1 - Math.abs(2 * l - 1));
  return { h: hueOf(red, green, blue, max, delta), s: s * 100, l: l * 100 };
}

export function hslToRgb({ h, s, l }: Hsl): Rgb {
  const [saturation, lightness] = [s / 100, l / 100];
  const a = saturation * Math.min(lightness, 1 - lightness);
  const channel = (n: number) => {
    const k = (n + h / 30) % 12;
    return 255 * (lightness - a * Math.max(-1, Math.min(k - 3, 9 - k, 1)));
  };
  return { r: channel(0), g: channel(8), b: channel(4) };
}

function hueOf(red: number, green: number, blue: number, max: number, delta: number): number {
  if (delta === 0) return 0;
  let hue: number;
  if (max === red) hue = ((green - blue) / delta) % 6;
  else if (max === green) hue = (blue - red) / delta + 2;
  else hue = (red - green) / delta + 4;
  return (hue * 60 + 360) % 360;
}

/** The hue moved by whole degrees, wrapping around the circle: 359 + 1 is 0. */
export function stepHue(hue: number, by: number): number {
  return (((Math.round(hue) + by) % 360) + 360) % 360;
}

/** A saturation or brightness moved and held within 0…1, without float dust (0.1 + 0.2 is 0.3). */
export function stepUnit(value: number, by: number): number {
  return clamp(Math.round((value + by) * 100) / 100, 0, 1);
}

/** (lighter + 0.05) ÷ (darker + 0.05), from 1 to 21. */
export function contrastRatio(a: string, b: string): number {
  return contrastOf(hexToRgb(a), hexToRgb(b));
}

export type ContrastGrade = 'AAA' | 'AA' | 'AA18' | 'low';

/** The grade of the exact ratio, never of its rounded display: 6.96 reads 7,0 yet stays AA. */
export function contrastGrade(ratio: number): ContrastGrade {
  if (ratio >= 7) return 'AAA';
  if (ratio >= 4.5) return 'AA';
  if (ratio >= 3) return 'AA18';
  return 'low';
}

export const RECENT_COLORS_MAX = 8;

/** The stored list as read: its hex colours only, lower case, without repeats, 8 at most. */
export function readRecentColors(text: string | null): string[] {
  let value: unknown;
  try {
    value = JSON.parse(text ?? '[]');
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  const colours = value.filter(isHexColor).map((colour) => colour.toLowerCase());
  return [...new Set(colours)].slice(0, RECENT_COLORS_MAX);
}

/** The colour put first, any earlier place of it dropped, 8 at most. */
export function withRecentColor(list: readonly string[], colour: string): string[] {
  const hex = colour.toLowerCase();
  return [hex, ...list.filter((kept) => kept !== hex)].slice(0, RECENT_COLORS_MAX);
}

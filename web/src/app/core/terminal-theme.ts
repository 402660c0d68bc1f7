// The terminal emulators' theme (the tab's terminal and Tornel's run console), computed from the page's colour
// tokens: an opaque background (under a transparent one the emulator's own sheet paints black), and a foreground
// and sixteen palette colours that stay readable on it whatever a custom theme sets.
import type { ITheme } from '@xterm/xterm';
import { contrastOf } from './colour-contrast';

const ANSI = ['black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white'] as const;

/** Least contrast of the plain text against the background. */
export const FOREGROUND_CONTRAST = 4.5;
/** Least contrast of each palette colour and of the cursor against the background. */
export const PALETTE_CONTRAST = 3;

export interface Rgba {
  readonly r: number;
  readonly g: number;
  readonly b: number;
  /** 0 to 1. */
  readonly a: number;
}

const BLACK: Rgba = { r: 0, g: 0, b: 0, a: 1 };
const WHITE: Rgba = { r: 255, g: 255, b: 255, a: 1 };

function hslToRgb(h: number, s: number, l: number): [number, number, number] {
  const hue = (((h % 360) + 360) % 360) / 360;
  const k = (n: number) => (n + hue * 12) % 12;
  const amount = s * Math.min(l, 1 - l);
  const f = (n: number) => l - amount * Math.max(-1, Math.min(k(n) - 3, 9 - k(n), 1));
  return [f(0) * 255, f(8) * 255, f(4) * 255];
}

/** A colour as CSS writes it (hex, rgb(), hsl() or color(srgb …)); null for anything else. */
export function parseColour(text: string): Rgba | null {
  const value = text.trim().toLowerCase();
  const hex = /^#([0-9a-f]{3,8})$/.exec(value)?.[1];
  if (hex !== undefined) {
    if (![3, 4, 6, 8].includes(hex.length)) return null;
    const long = hex.length <= 4 ? [...hex].map((digit) => digit + digit).join('') : hex;
    const part = (index: number) => parseInt(long.slice(index * 2, index * 2 + 2), 16);
    return { r: part(0), g: part(1), b: part(2), a: long.length === 8 ? part(3) / 255 : 1 };
  }
  const call = /^(rgba?|hsla?|color)\((.*)\)$/.exec(value);
  if (!call) return null;
  const [, name, body] = call;
  const [main, slashAlpha] = body.split('/');
  const args = main.split(/[\s,]+/).filter((arg) => arg !== '');
  if (name === 'color' && args.shift() !== 'srgb') return null;
  const alphaText = slashAlpha?.trim() ?? args[3];
  const alpha = alphaText === undefined ? 1 : alphaText.endsWith('%') ? parseFloat(alphaText) / 100 : +alphaText;
  if (args.length < 3 || !Number.isFinite(alpha)) return null;
  const numbers = args.slice(0, 3).map((arg) => parseFloat(arg));
  if (numbers.some((n) => !Number.isFinite(n))) return null;
  let rgb: number[];
  if (name === 'color') rgb = numbers.map((n) => n * 255);
  else if (name.startsWith('hsl')) rgb = hslToRgb(numbers[0], numbers[1] / 100, numbers[2] / 100);
  else rgb = args.slice(0, 3).map((arg, index) => (arg.endsWith('%') ? numbers[index] * 2.55 : numbers[index]));
  const [r, g, b] = rgb.map((n) => Math.max(0, Math.min(255, n)));
  return { r, g, b, a: Math.max(0, Math.min(1, alpha)) };
}

/** `top` painted over `bottom`: an opaque colour when `bottom` is. */
export function over(top: Rgba, bottom: Rgba): Rgba {
  const a = top.a + bottom.a * (1 - top.a);
  if (a === 0) return { r: 0, g: 0, b: 0, a: 0 };
  const mix = (x: number, y: number) => (x * top.a + y * bottom.a * (1 - top.a)) / a;
  return { r: mix(top.r, bottom.r), g: mix(top.g, bottom.g), b: mix(top.b, bottom.b), a };
}

/** The WCAG contrast ratio of two opaque colours, 1 to 21. */
export const contrastRatio: (a: Rgba, b: Rgba) => number = contrastOf;

/** The colour itself when it reaches `ratio` on `background`, else the least shift towards black or white that does. */
export function readableOn(colour: Rgba, background: Rgba, ratio: number): Rgba {
  const solid = over(colour, background);
  if (contrastRatio(solid, background) >= ratio) return solid;
  const end = contrastRatio(WHITE, background) >= contrastRatio(BLACK, background) ? WHITE : BLACK;
  for (let step = 1; step <= 20; step++) {
    const shifted = over({ ...end, a: step / 20 }, solid);
    if (contrastRatio(shifted, background) >= ratio) return shifted;
  }
  return end;
}

export function cssColour({ r, g, b }: Rgba): string {
  return `#${[r, g, b].map((n) => Math.round(n).toString(16).padStart(2, '0')).join('')}`;
}

/**
 * The theme from the page's colour tokens (`read` answers a CSS colour, or '' for an unset token): the panel's
 * surface made opaque over the page's background (`terminalBackdrop`), and each colour moved just enough to stay
 * readable on it: the text, the accent as cursor, and the sixteen `--term-*` colours. A palette colour drawn on
 * another palette colour (the prompt's segments) is kept readable by the emulator's own least contrast,
 * `PALETTE_CONTRAST`.
 */
export function terminalTheme(read: (name: string) => string): ITheme {
  const colour = (name: string) => parseColour(read(name));
  const background = backdropOf(colour);
  const page = over(colour('--bg') ?? BLACK, BLACK);
  const text = readableOn(colour('--text') ?? parseColour('#d4d4d4')!, background, FOREGROUND_CONTRAST);
  const theme: Record<string, string> = {
    background: cssColour(background),
    foreground: cssColour(text),
    cursor: cssColour(readableOn(colour('--accent') ?? text, background, PALETTE_CONTRAST)),
    cursorAccent: cssColour(background),
    selectionBackground: cssColour(over(colour('--state-selected') ?? colour('--surface-active') ?? page, background)),
  };
  for (const name of ANSI) {
    const bright = `bright${name[0].toUpperCase()}${name.slice(1)}`;
    for (const [key, token] of [
      [name, `--term-${name}`],
      [bright, `--term-bright-${name}`],
    ]) {
      const given = colour(token);
      if (given) theme[key] = cssColour(readableOn(given, background, PALETTE_CONTRAST));
    }
  }
  return theme as ITheme;
}

function backdropOf(colour: (name: string) => Rgba | null): Rgba {
  const page = over(colour('--bg') ?? BLACK, BLACK);
  return over(colour('--surface') ?? page, page);
}

/** The opaque colour of the emulator's background, which the pane paints around it too. */
export function terminalBackdrop(read: (name: string) => string): string {
  return cssColour(backdropOf((name) => parseColour(read(name))));
}

/** The theme of the page as it is drawn now: each token read as a computed colour through a short-lived probe. */
export function currentTerminalTheme(document: Document): { theme: ITheme; backdrop: string } {
  const root = getComputedStyle(document.documentElement);
  const probe = document.createElement('span');
  probe.style.display = 'none';
  document.documentElement.append(probe);
  const read = (name: string) => {
    if (root.getPropertyValue(name).trim() === '') return '';
    probe.style.color = `var(${name})`;
    return getComputedStyle(probe).color;
  };
  try {
    return { theme: terminalTheme(read), backdrop: terminalBackdrop(read) };
  } finally {
    probe.remove();
  }
}

/**
 * Calls `apply` on the next frame after each change of look: the theme, accent or custom theme change the root's
 * attributes, and without a chosen theme the system's light or dark preference decides. Returns the way to stop.
 */
export function watchLook(document: Document, apply: () => void): () => void {
  const view = document.defaultView;
  let frame: number | null = null;
  const soon = () => {
    if (frame !== null || !view) return;
    frame = view.requestAnimationFrame(() => {
      frame = null;
      apply();
    });
  };
  const observer = new MutationObserver(soon);
  observer.observe(document.documentElement, { attributes: true });
  const scheme = view?.matchMedia?.('(prefers-color-scheme: light)');
  scheme?.addEventListener('change', soon);
  return () => {
    observer.disconnect();
    scheme?.removeEventListener('change', soon);
    if (frame !== null) view?.cancelAnimationFrame(frame);
  };
}

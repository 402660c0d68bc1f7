import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import {
  FOREGROUND_CONTRAST,
  PALETTE_CONTRAST,
  contrastRatio,
  parseColour,
  readableOn,
  terminalBackdrop,
  terminalTheme,
  type Rgba,
} from './terminal-theme';

// Read from the web folder, where the tests run.
const TOKENS = readFileSync('src/styles/tokens.css', 'utf8');

/** The custom properties of the rule whose selector list is exactly `selector`. */
function block(selector: string): Record<string, string> {
  const start = TOKENS.indexOf(`${selector} {`);
  if (start < 0) throw new Error(`no rule ${selector}`);
  const body = TOKENS.slice(TOKENS.indexOf('{', start) + 1, TOKENS.indexOf('}', start));
  return Object.fromEntries(
    [...body.matchAll(/(--[\w-]+):\s*([^;]+);/g)].map(([, name, value]) => [name, value.trim()]),
  );
}

/** Each accent's hue and saturation factor, as its first rule sets them. */
function accents(): [string, string, string][] {
  const found = new Map<string, [string, string, string]>();
  for (const [, name, body] of TOKENS.matchAll(/:root\[data-accent='(\w+)'\] \{([^}]*)\}/g)) {
    if (found.has(name)) continue;
    const h = /--accent-h:\s*([\d.]+)/.exec(body)?.[1] ?? '211';
    found.set(name, [name, h, /--accent-sat:\s*([\d.]+)/.exec(body)?.[1] ?? '1']);
  }
  return [...found.values()];
}

/** A token as the page computes it: other tokens put in, and `calc(N% * M)` worked out. */
function resolver(properties: Record<string, string>): (name: string) => string {
  const resolve = (value: string, depth = 0): string => {
    if (depth > 8) throw new Error(`var() loop in ${value}`);
    const substituted = value.replace(/var\((--[\w-]+)\)/g, (_, name: string) =>
      resolve(properties[name] ?? '', depth + 1),
    );
    return substituted.replace(/calc\(([\d.]+)% \* ([\d.]+)\)/g, (_, a: string, b: string) => `${+a * +b}%`);
  };
  return (name) => (properties[name] === undefined ? '' : resolve(properties[name]));
}

const root = block(':root');
const dark = block(":root,\n:root[data-theme='dark']");
const light = block(":root[data-theme='light']");
const automatic = (() => {
  const start = TOKENS.indexOf('@media (prefers-color-scheme: light)');
  const body = TOKENS.slice(TOKENS.indexOf('{', TOKENS.indexOf(':root:not([data-theme])', start)) + 1);
  return Object.fromEntries(
    [...body.slice(0, body.indexOf('}')).matchAll(/(--[\w-]+):\s*([^;]+);/g)].map(([, n, v]) => [n, v.trim()]),
  );
})();
const contrast = { ...dark, ...block(":root[data-theme='contrast']") };
const THEMES: [string, Record<string, string>][] = [
  ['dark', dark],
  ['light', light],
  ['automatic (system light)', automatic],
  ['contrast', contrast],
];
const PALETTE = ['black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white'].flatMap((name) => [
  name,
  `bright${name[0].toUpperCase()}${name.slice(1)}`,
]);

function colour(text: string | undefined): Rgba {
  const parsed = parseColour(text ?? '');
  if (!parsed) throw new Error(`not a colour: ${text}`);
  return parsed;
}

describe('terminal colours from the theme tokens', () => {
  const cases = THEMES.flatMap(([theme, tokens]) =>
    accents().map(([accent, h, sat]): [string, string, Record<string, string>] => [
      theme,
      accent,
      { ...root, ...tokens, '--accent-h': h, '--accent-sat': sat },
    ]),
  );
  it.each(cases)(
    '%s theme, %s accent: text 4.5:1 and every palette colour 3:1 on an opaque background, as the tokens give them',
    (_theme, _accent, tokens) => {
      const read = resolver(tokens);
      const theme = terminalTheme(read);
      const background = colour(theme.background);
      expect(background.a).toBe(1);
      expect(theme.background).toBe(terminalBackdrop(read));
      expect(contrastRatio(colour(theme.foreground), background)).toBeGreaterThanOrEqual(FOREGROUND_CONTRAST);
      expect(contrastRatio(colour(theme.cursor), background)).toBeGreaterThanOrEqual(PALETTE_CONTRAST);
      const low = PALETTE.map((key) => [
        key,
        contrastRatio(colour((theme as Record<string, string>)[key]), background),
      ]).filter(([, ratio]) => (ratio as number) < PALETTE_CONTRAST);
      expect(low).toEqual([]);
      // The built-in palettes meet the ratios as designed: nothing is shifted.
      const ansi = (key: string) =>
        `--term-${key.replace(/^bright(.)/, (_, c: string) => `bright-${c.toLowerCase()}`)}`;
      const shifted = PALETTE.filter((key) => contrastRatio(colour(read(ansi(key))), background) < PALETTE_CONTRAST);
      expect(shifted).toEqual([]);
    },
  );

  it('the light theme draws on its white surface, not on black', () => {
    const theme = terminalTheme(resolver({ ...root, ...light }));
    expect(theme.background).toBe('#ffffff');
    expect(theme.foreground).toBe('#1d242d');
  });

  it('moves a custom theme’s unreadable colours just enough, and keeps readable ones as they are', () => {
    const page: Record<string, string> = {
      '--bg': '#f0f0f0',
      '--surface': 'rgb(255 255 255 / 0.5)',
      '--text': '#eeeeee',
      '--accent': '#ffff00',
      '--term-white': '#fafafa',
      '--term-red': '#b3352c',
    };
    const theme = terminalTheme((name) => page[name] ?? '');
    const background = colour(theme.background);
    expect(theme.background).toBe('#f8f8f8');
    expect(contrastRatio(colour(theme.foreground), background)).toBeGreaterThanOrEqual(FOREGROUND_CONTRAST);
    expect(contrastRatio(colour(theme.foreground), background)).toBeLessThan(6);
    expect(contrastRatio(colour(theme.white), background)).toBeGreaterThanOrEqual(PALETTE_CONTRAST);
    expect(contrastRatio(colour(theme.cursor), background)).toBeGreaterThanOrEqual(PALETTE_CONTRAST);
    expect(theme.red).toBe('#b3352c');
    // Unset tokens stay unset: the emulator keeps its own colour for them.
    expect(theme.blue).toBeUndefined();
  });

  it.each<[string, Rgba | null]>([
    ['#abc', { r: 170, g: 187, b: 204, a: 1 }],
    ['#11223380', { r: 17, g: 34, b: 51, a: 128 / 255 }],
    ['rgb(10, 20, 30)', { r: 10, g: 20, b: 30, a: 1 }],
    ['rgba(10, 20, 30, 0.5)', { r: 10, g: 20, b: 30, a: 0.5 }],
    ['rgb(16 24 40 / 0.05)', { r: 16, g: 24, b: 40, a: 0.05 }],
    ['color(srgb 1 0 0.5 / 0.18)', { r: 255, g: 0, b: 127.5, a: 0.18 }],
    ['hsl(0 100% 50%)', { r: 255, g: 0, b: 0, a: 1 }],
    ['transparent', null],
    ['color(display-p3 1 0 0)', null],
  ])('reads %s', (text, expected) => {
    const parsed = parseColour(text);
    if (expected === null) expect(parsed).toBeNull();
    else for (const key of ['r', 'g', 'b', 'a'] as const) expect(parsed?.[key]).toBeCloseTo(expected[key], 3);
  });

  it('computes the WCAG ratio and reaches any ratio up to 4.5 on any background', () => {
    expect(contrastRatio(colour('#000'), colour('#fff'))).toBeCloseTo(21, 5);
    expect(contrastRatio(colour('#777'), colour('#777'))).toBe(1);
    for (const background of ['#000000', '#767676', '#808080', '#ffffff', '#1d242d']) {
      const shown = readableOn(colour(background), colour(background), FOREGROUND_CONTRAST);
      expect(contrastRatio(shown, colour(background))).toBeGreaterThanOrEqual(FOREGROUND_CONTRAST);
    }
  });
});

// Theme files: the whole look written as one JSON file, and read back whole or not at all. A file is checked from
// end to end before anything changes, so a broken one never leaves the look half imported.
import { isAccent, type Accent, type Theme } from './accents';
import { loadAppearance, type Appearance } from './appearance-rules';
import { isCustomToken, type CustomTheme, type CustomToken } from './custom-theme-service';

export interface ThemeFile {
  readonly app: 'Velmar';
  readonly kind: 'theme';
  readonly format: 1;
  readonly name: string;
  readonly base: Theme;
  readonly accent: Accent;
  readonly tokens: CustomTheme['tokens'] | null;
  readonly appearance: Appearance;
}

/** What an accepted file changes; each member absent from the file leaves its part of the look alone. */
export interface ImportedTheme {
  readonly name: string;
  readonly base: Theme | null;
  readonly accent: Accent | null;
  readonly custom: CustomTheme | null;
  readonly appearance: Appearance | null;
}

/** Why a file is refused: not ours, unreadable, or a member (or token) of the wrong kind. */
export type ThemeFileRefusal =
  | { readonly reason: 'unreadable' }
  | { readonly reason: 'foreign' }
  | { readonly reason: 'member'; readonly member: string }
  | { readonly reason: 'token'; readonly member: string };

const BASES: readonly Theme[] = ['light', 'dark', 'contrast'];

/** Accents stripped, every other run of characters a dash, lower case, at most 40 characters. */
export function themeSlug(name: string): string {
  const slug = name
    .normalize('NFD')
    .replace(/\p{M}+/gu, '')
    .replace(/[^a-zA-Z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .toLowerCase()
    .slice(0, 40)
    .replace(/-+$/, '');
  return slug === '' ? 'sans-nom' : slug;
}

export function themeFileName(name: string): string {
  return `velmar-theme-${themeSlug(name)}.json`;
}

export function themeFileText(file: Omit<ThemeFile, 'app' | 'kind' | 'format'>): string {
  const name = file.name.trim() === '' ? 'sans-nom' : file.name.trim();
  const whole: ThemeFile = { app: 'Velmar', kind: 'theme', format: 1, ...file, name };
  return JSON.stringify(whole, null, 2);
}

/** "#rgb" spelled out; "#rrggbb" as it is; anything else null. */
export function fileColour(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  if (/^#[0-9a-fA-F]{6}$/.test(value)) return value.toLowerCase();
  if (/^#[0-9a-fA-F]{3}$/.test(value))
    return `#${[...value.slice(1)].map((digit) => digit + digit).join('')}`.toLowerCase();
  return null;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** The file's text, checked whole. */
export function readThemeFile(
  text: string,
): { ok: true; theme: ImportedTheme } | { ok: false; refusal: ThemeFileRefusal } {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { ok: false, refusal: { reason: 'unreadable' } };
  }
  if (!isRecord(parsed) || parsed['app'] !== 'Velmar' || parsed['kind'] !== 'theme') {
    return { ok: false, refusal: { reason: 'foreign' } };
  }
  const { name, base, accent, tokens, appearance } = parsed;
  const wrong = (member: string) => ({ ok: false as const, refusal: { reason: 'member' as const, member } });
  if (name !== undefined && typeof name !== 'string') return wrong('name');
  if (base !== undefined && typeof base !== 'string') return wrong('base');
  if (accent !== undefined && typeof accent !== 'string') return wrong('accent');
  if (tokens !== undefined && tokens !== null && !isRecord(tokens)) return wrong('tokens');
  if (appearance !== undefined && !isRecord(appearance)) return wrong('appearance');

  let custom: CustomTheme | null = null;
  if (isRecord(tokens)) {
    const kept: Partial<Record<CustomToken, string>> = {};
    for (const [token, value] of Object.entries(tokens)) {
      if (!isCustomToken(token)) continue;
      const colour = fileColour(value);
      if (colour === null) return { ok: false, refusal: { reason: 'token', member: token } };
      kept[token] = colour;
    }
    if (Object.keys(kept).length > 0) custom = { tokens: kept };
  }
  return {
    ok: true,
    theme: {
      name: typeof name === 'string' && name.trim() !== '' ? name.trim() : 'sans-nom',
      base: BASES.includes(base as Theme) ? (base as Theme) : null,
      accent: isAccent(accent) ? accent : null,
      custom,
      appearance: appearance === undefined ? null : loadAppearance(appearance),
    },
  };
}

// The user's own theme colours, chosen token by token in the workshop. Only the fifteen known tokens, and only
// six-digit colours, ever reach the root element; the few tokens derived from them follow.
import { DOCUMENT, Injectable, computed, effect, inject, signal } from '@angular/core';
import { PageStorage } from '../core/storage/page-storage';
import { isHexColor } from './look-checks';

export const CUSTOM_THEME_KEY = 'velmar:custom-theme';
export const ATELIER_KEY = 'velmar:atelier';

export const CUSTOM_TOKEN_GROUPS = {
  surfaces: ['elev-0', 'elev-1', 'elev-2', 'elev-3'],
  lines: ['border', 'border-strong'],
  text: ['text', 'text-muted', 'text-faint'],
  accent: ['accent', 'accent-solid'],
  states: ['success', 'warning', 'danger', 'pending'],
} as const;

export type CustomToken = (typeof CUSTOM_TOKEN_GROUPS)[keyof typeof CUSTOM_TOKEN_GROUPS][number];

export const CUSTOM_TOKENS: readonly CustomToken[] = Object.values(CUSTOM_TOKEN_GROUPS).flat();

export interface CustomTheme {
  readonly tokens: Readonly<Partial<Record<CustomToken, string>>>;
}

export function isCustomToken(name: unknown): name is CustomToken {
  return CUSTOM_TOKENS.includes(name as CustomToken);
}

/** The properties one token sets: itself, and the ones the style sheet derives from it. */
export function tokenProperties(name: CustomToken, colour: string): Record<string, string> {
  const properties: Record<string, string> = { [`--${name}`]: colour };
  if (name === 'success' || name === 'warning' || name === 'danger' || name === 'pending') {
    properties[`--${name}-bg`] = `color-mix(in srgb, ${colour} 13%, transparent)`;
  }
  if (name === 'danger') properties['--danger-solid'] = colour;
  if (name === 'accent') properties['--focus-ring'] = colour;
  return properties;
}

const ALL_PROPERTIES = CUSTOM_TOKENS.flatMap((name) => Object.keys(tokenProperties(name, '#000000')));

/** A custom theme as read from anywhere: known tokens with six-digit colours only; none when nothing is left. */
export function loadCustomTheme(value: unknown): CustomTheme | null {
  if (typeof value !== 'object' || value === null) return null;
  const tokens = (value as Record<string, unknown>)['tokens'];
  if (typeof tokens !== 'object' || tokens === null || Array.isArray(tokens)) return null;
  const kept: Partial<Record<CustomToken, string>> = {};
  for (const [name, colour] of Object.entries(tokens)) {
    if (isCustomToken(name) && isHexColor(colour)) kept[name] = colour.toLowerCase();
  }
  return Object.keys(kept).length > 0 ? { tokens: kept } : null;
}

function parseStored(text: string | null): CustomTheme | null {
  if (text === null) return null;
  try {
    return loadCustomTheme(JSON.parse(text));
  } catch {
    return null;
  }
}

/** "rgb(r, g, b)" or "rgba(…)" as the page computes it, as six hex digits; null for anything else. */
export function computedToHex(computed: string): string | null {
  const match = /^rgba?\(\s*(\d+)[,\s]+(\d+)[,\s]+(\d+)/.exec(computed.trim());
  if (!match) return isHexColor(computed.trim()) ? computed.trim().toLowerCase() : null;
  const hex = match
    .slice(1, 4)
    .map((part) => Math.min(255, Number(part)).toString(16).padStart(2, '0'))
    .join('');
  return `#${hex}`;
}

/**
 * A style token's colour in effect, as six hex digits; null when it cannot be read. Custom properties compute to
 * their declared text (an hsl() of variables), so a probe's colour resolves them.
 */
export function tokenColour(document: Document, name: string): string | null {
  const view = document.defaultView;
  if (!view || !document.body) return null;
  const probe = document.createElement('span');
  probe.style.color = `var(--${name})`;
  probe.style.display = 'none';
  document.body.appendChild(probe);
  try {
    return computedToHex(view.getComputedStyle(probe).color);
  } finally {
    probe.remove();
  }
}

@Injectable({ providedIn: 'root' })
export class CustomThemeService {
  readonly #storage = inject(PageStorage);
  readonly #document = inject(DOCUMENT);
  readonly #root = this.#document.documentElement;
  readonly #persisting = signal(true);
  readonly #custom = signal<CustomTheme | null>(null);
  readonly #unlocked = signal(false);

  readonly custom = this.#custom.asReadonly();
  readonly unlocked = this.#unlocked.asReadonly();
  readonly active = computed(() => this.#custom() !== null);

  constructor() {
    this.reloadFromStorage();
    effect(() => {
      const custom = this.#custom();
      for (const name of ALL_PROPERTIES) this.#root.style.removeProperty(name);
      for (const [name, colour] of Object.entries(custom?.tokens ?? {})) {
        for (const [property, value] of Object.entries(tokenProperties(name as CustomToken, colour))) {
          this.#root.style.setProperty(property, value);
        }
      }
      if (!this.#persisting()) return;
      if (custom === null) this.#storage.remove(CUSTOM_THEME_KEY);
      else this.#storage.write(CUSTOM_THEME_KEY, JSON.stringify(custom));
    });
  }

  unlock(): void {
    this.#unlocked.set(true);
    // The unlock lasts this window's life even when storage refuses it.
    this.#storage.write(ATELIER_KEY, '1');
  }

  /** Starts a custom theme from the colours in effect, when there is none yet. */
  begin(): void {
    if (this.#custom() !== null) return;
    const tokens: Partial<Record<CustomToken, string>> = {};
    for (const name of CUSTOM_TOKENS) tokens[name] = tokenColour(this.#document, name) ?? '#000000';
    this.#custom.set({ tokens });
  }

  setToken(name: string, colour: string): void {
    if (!isCustomToken(name) || !isHexColor(colour)) return;
    this.#custom.update((custom) => ({ tokens: { ...custom?.tokens, [name]: colour.toLowerCase() } }));
  }

  reset(): void {
    this.#custom.set(null);
  }

  set(value: unknown): void {
    this.#replace(loadCustomTheme(value));
  }

  setPersisting(persisting: boolean): void {
    this.#persisting.set(persisting);
  }

  reloadFromStorage(): void {
    this.#replace(parseStored(this.#storage.read(CUSTOM_THEME_KEY)));
    if (this.#storage.read(ATELIER_KEY) === '1') this.#unlocked.set(true);
  }

  // Equal content keeps the same object: the windows would otherwise answer each other forever.
  #replace(custom: CustomTheme | null): void {
    if (JSON.stringify(custom) !== JSON.stringify(this.#custom())) this.#custom.set(custom);
  }
}

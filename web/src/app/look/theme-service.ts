// The window's theme and accent: the user's preference ("auto" follows the system's scheme live), the accent and the
// hidden accents unlocked so far, set on the root element and shared with the other windows through local storage.
import { DOCUMENT, Injectable, computed, effect, inject, signal } from '@angular/core';
import { PageStorage } from '../core/storage/page-storage';
import { ACCENTS, isAccent, isThemePreference, type Accent, type Theme, type ThemePreference } from './accents';

export const THEME_KEY = 'velmar:theme';
export const ACCENT_KEY = 'velmar:accent';
export const SECRETS_KEY = 'velmar:secrets';

export interface StoredLook {
  readonly preference: ThemePreference;
  readonly accent: Accent;
  readonly unlocked: readonly Accent[];
}

/** The stored look, read by the load rules: an older "unicorn" theme is the dark theme with that accent. */
export function loadLook(theme: string | null, accent: string | null, secrets: string | null): StoredLook {
  let unlocked: Accent[] = [];
  try {
    const parsed: unknown = JSON.parse(secrets ?? '[]');
    if (Array.isArray(parsed)) unlocked = [...new Set(parsed.filter(isAccent))];
  } catch {
    // Unreadable: nothing unlocked.
  }
  if (theme === 'unicorn') return { preference: 'dark', accent: 'unicorn', unlocked };
  return {
    preference: isThemePreference(theme) ? theme : 'auto',
    accent: isAccent(accent) ? accent : 'velmar',
    unlocked,
  };
}

@Injectable({ providedIn: 'root' })
export class ThemeService {
  readonly #storage = inject(PageStorage);
  readonly #root = inject(DOCUMENT).documentElement;
  readonly #persisting = signal(true);
  readonly #preference = signal<ThemePreference>('auto');
  readonly #accent = signal<Accent>('velmar');
  readonly #unlocked = signal<readonly Accent[]>([]);
  readonly #systemLight = signal(false);

  readonly preference = this.#preference.asReadonly();
  readonly accent = this.#accent.asReadonly();
  readonly unlocked = this.#unlocked.asReadonly();
  readonly theme = computed<Theme>(() => {
    const preference = this.#preference();
    if (preference !== 'auto') return preference;
    return this.#systemLight() ? 'light' : 'dark';
  });
  readonly visibleAccents = computed(() =>
    ACCENTS.filter(
      (accent) => !accent.hidden || this.#unlocked().includes(accent.value) || accent.value === this.#accent(),
    ),
  );

  constructor() {
    this.reloadFromStorage();
    const query = globalThis.matchMedia?.('(prefers-color-scheme: light)');
    if (query) {
      this.#systemLight.set(query.matches);
      query.addEventListener?.('change', (event) => this.#systemLight.set(event.matches));
    }
    effect(() => {
      this.#root.setAttribute('data-theme', this.theme());
      const preference = this.#preference();
      if (this.#persisting()) this.#storage.write(THEME_KEY, preference);
    });
    effect(() => {
      const accent = this.#accent();
      this.#root.setAttribute('data-accent', accent);
      if (this.#persisting()) this.#storage.write(ACCENT_KEY, accent);
    });
  }

  isAvailable(accent: Accent): boolean {
    return this.visibleAccents().some((shown) => shown.value === accent);
  }

  select(preference: ThemePreference): void {
    if (isThemePreference(preference)) this.#preference.set(preference);
  }

  selectAccent(accent: Accent): void {
    if (this.isAvailable(accent)) this.#accent.set(accent);
  }

  /** Sets a hidden accent and remembers it as unlocked, for good. */
  activateSecretAccent(accent: Accent = 'unicorn'): void {
    if (!isAccent(accent)) return;
    if (!this.#unlocked().includes(accent)) {
      this.#unlocked.update((list) => [...list, accent]);
      this.#storage.write(SECRETS_KEY, JSON.stringify(this.#unlocked()));
    }
    this.#accent.set(accent);
  }

  /** Puts back an accent as it was, without any check (design mode's discard). */
  restoreAccent(accent: Accent): void {
    this.#accent.set(accent);
  }

  setPersisting(persisting: boolean): void {
    this.#persisting.set(persisting);
  }

  reloadFromStorage(): void {
    const look = loadLook(
      this.#storage.read(THEME_KEY),
      this.#storage.read(ACCENT_KEY),
      this.#storage.read(SECRETS_KEY),
    );
    this.#preference.set(look.preference);
    this.#accent.set(look.accent);
    // A list equal to the one held stays the same object: the windows would otherwise answer each other forever.
    if (JSON.stringify(look.unlocked) !== JSON.stringify(this.#unlocked())) this.#unlocked.set(look.unlocked);
  }
}

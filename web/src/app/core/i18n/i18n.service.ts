// The window's language: French from the first frame, English once its dictionary has arrived. The language itself
// lives in the settings record, so another window's switch arrives through the settings reload.
import { DOCUMENT, Injectable, computed, effect, inject, signal } from '@angular/core';
import { errorText } from '../errors';
import { SettingsStore } from '../settings/settings-store';
import type { Lang } from '../settings/settings-record';
import { DICTIONARIES } from './dictionaries';
import { formatLang } from './formats';
import { fillPlaceholders, flatten, type DictionaryTree, type FlatDictionary, type TextParams } from './dictionary';

@Injectable({ providedIn: 'root' })
export class I18nService {
  readonly #settings = inject(SettingsStore);
  readonly #dictionaries = inject(DICTIONARIES);
  readonly #french = signal<FlatDictionary>(flatten(this.#dictionaries.french));
  readonly #frenchSections = new Set<string>();
  readonly #english = signal<FlatDictionary | null>(null);
  #englishLoad: Promise<boolean> | null = null;

  /** The language chosen in the settings. */
  readonly lang = this.#settings.lang;
  /** The language the texts are shown in right now: English only once it has been loaded. */
  readonly shownLang = computed<Lang>(() => (this.lang() === 'en' && this.#english() !== null ? 'en' : 'fr'));
  readonly #dictionary = computed(() => (this.shownLang() === 'en' ? this.#english()! : this.#french()));

  constructor() {
    // Covers the start in English and a switch made by another window: until the file is here, French.
    effect(() => {
      if (this.lang() === 'en') void this.#loadEnglish();
    });
    const document = inject(DOCUMENT);
    effect(() => {
      document.documentElement.lang = this.shownLang();
    });
    effect(() => {
      formatLang.set(this.shownLang());
    });
  }

  /** Switches the language; English is loaded first, and a failed load leaves the interface in French. */
  async use(lang: Lang): Promise<void> {
    if (lang === 'en' && !(await this.#loadEnglish())) return;
    this.#settings.update({ lang });
  }

  /**
   * Adds a lazy area's French section, brought by the area's own chunk when it loads (the English one comes with the
   * rest of English).
   */
  addFrench(section: string, tree: DictionaryTree): void {
    if (this.#frenchSections.has(section)) return;
    this.#frenchSections.add(section);
    this.#french.update((french) => flatten(tree, section, new Map(french)));
  }

  /** The text for the key with its placeholders filled; the key itself when it leads to no text. */
  t(key: string, params?: TextParams): string {
    const text = this.#dictionary().get(key);
    return text === undefined ? key : fillPlaceholders(text, params);
  }

  /** The bare text for the key, or undefined. */
  lookup(key: string): string | undefined {
    return this.#dictionary().get(key);
  }

  /** A failure as the page shows it, coded back-end errors through the `errors` section. */
  errorText(error: unknown): string {
    return errorText(error, (key) => this.lookup(key));
  }

  #loadEnglish(): Promise<boolean> {
    this.#englishLoad ??= this.#dictionaries.english().then(
      (english) => {
        this.#english.set(flatten(english));
        return true;
      },
      (error: unknown) => {
        console.warn('dictionnaire anglais indisponible', error);
        this.#englishLoad = null;
        return false;
      },
    );
    return this.#englishLoad;
  }
}

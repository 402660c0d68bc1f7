// The hidden passages: short key sequences typed anywhere in a window unlock the hidden accents and the workshop.
// The words are kept scrambled so that reading the page's text does not give them away at a glance.
import { DOCUMENT, DestroyRef, Injectable, inject } from '@angular/core';
import { I18nService } from '../core/i18n/i18n.service';
import { ToastCenter } from '../core/toasts/toast-center';
import type { Accent } from './accents';
import { CustomThemeService } from './custom-theme-service';
import { ThemeService } from './theme-service';

export const SEQUENCE_PAUSE_MS = 1500;

export type HiddenUnlock = Extract<Accent, 'unicorn' | 'stars' | 'blahaj' | 'rainbow'> | 'craft';

const SCRAMBLE_KEY = [0x56, 0x65, 0x6c, 0x6d, 0x61, 0x72, 0x21];

/** A word XOR-ed with the program's key, as hex. */
export function scramble(word: string): string {
  return [...word]
    .map((letter, i) => (letter.charCodeAt(0) ^ SCRAMBLE_KEY[i % SCRAMBLE_KEY.length]).toString(16).padStart(2, '0'))
    .join('');
}

export function unscramble(hex: string): string {
  const codes = hex.match(/../g) ?? [];
  return codes
    .map((code, i) => String.fromCharCode(parseInt(code, 16) ^ SCRAMBLE_KEY[i % SCRAMBLE_KEY.length]))
    .join('');
}

const UP = 'ArrowUp';
const DOWN = 'ArrowDown';
const LEFT = 'ArrowLeft';
const RIGHT = 'ArrowRight';

const SEQUENCES: readonly {
  readonly unlock: HiddenUnlock;
  readonly before: string[];
  readonly word: string;
  readonly after: string[];
}[] = [
  { unlock: 'unicorn', before: [UP, UP, DOWN], word: '3a0c0f02131c44', after: [LEFT, RIGHT, LEFT] },
  { unlock: 'stars', before: [DOWN, DOWN, UP], word: '331103040d17', after: [RIGHT, LEFT, RIGHT] },
  { unlock: 'blahaj', before: [LEFT, LEFT, RIGHT], word: '24001d18081c', after: [UP, DOWN, UP] },
  { unlock: 'rainbow', before: [RIGHT, RIGHT, LEFT], word: '2617051e0c17', after: [DOWN, UP, DOWN] },
  { unlock: 'craft', before: [UP, DOWN, UP], word: '37110901081753', after: [LEFT, LEFT, RIGHT] },
];

/** Each sequence's keys in order: three arrows, the word's letters, three arrows. */
export const HIDDEN_SEQUENCES: readonly { readonly unlock: HiddenUnlock; readonly keys: readonly string[] }[] =
  SEQUENCES.map((sequence) => ({
    unlock: sequence.unlock,
    keys: [...sequence.before, ...unscramble(sequence.word), ...sequence.after],
  }));

/** The key as a sequence reads it: arrows and single letters a–z, else null (ignored). */
function sequenceKey(event: KeyboardEvent): string | null {
  if (event.key.startsWith('Arrow')) return event.key;
  if (/^[a-zA-Z]$/.test(event.key)) return event.key.toLowerCase();
  return null;
}

@Injectable({ providedIn: 'root' })
export class HiddenAccentKeys {
  readonly #document = inject(DOCUMENT);
  readonly #destroyRef = inject(DestroyRef);
  readonly #themes = inject(ThemeService);
  readonly #custom = inject(CustomThemeService);
  readonly #toasts = inject(ToastCenter);
  readonly #i18n = inject(I18nService);
  readonly #progress = HIDDEN_SEQUENCES.map(() => 0);
  #timer: ReturnType<typeof setTimeout> | null = null;
  #started = false;

  /** Listens on the whole document, text fields included, for the window's whole life. */
  start(): void {
    if (this.#started) return;
    this.#started = true;
    const listener = (event: KeyboardEvent) => this.press(event);
    this.#document.addEventListener('keydown', listener, true);
    this.#destroyRef.onDestroy(() => {
      this.#document.removeEventListener('keydown', listener, true);
      this.#stopTimer();
    });
  }

  press(event: KeyboardEvent): void {
    if (event.metaKey || event.ctrlKey || event.altKey) {
      this.#resetAll();
      return;
    }
    const key = sequenceKey(event);
    if (key === null) return;
    let kept = false;
    HIDDEN_SEQUENCES.forEach((sequence, i) => {
      if (sequence.keys[this.#progress[i]] === key) {
        this.#progress[i] += 1;
        kept = true;
        if (this.#progress[i] === sequence.keys.length) {
          this.#progress[i] = 0;
          this.#unlock(sequence.unlock);
        }
      } else if (sequence.keys[0] === key) {
        this.#progress[i] = 1;
        kept = true;
      } else {
        this.#progress[i] = 0;
      }
    });
    if (kept) this.#restartTimer();
    else this.#resetAll();
  }

  #unlock(unlock: HiddenUnlock): void {
    const t = (key: string) => this.#i18n.t(`look.secrets.${key}`);
    if (unlock === 'craft') {
      const again = this.#custom.unlocked();
      this.#custom.unlock();
      this.#toasts.success(t('craft'), { key: 'secret-code', detail: t(again ? 'craftAgain' : 'craftHint') });
      return;
    }
    this.#themes.activateSecretAccent(unlock);
    this.#toasts.success(t(unlock), { key: 'secret-code', detail: t(`${unlock}Hint`) });
  }

  #restartTimer(): void {
    this.#stopTimer();
    this.#timer = setTimeout(() => this.#resetAll(), SEQUENCE_PAUSE_MS);
  }

  #resetAll(): void {
    this.#stopTimer();
    this.#progress.fill(0);
  }

  #stopTimer(): void {
    if (this.#timer === null) return;
    clearTimeout(this.#timer);
    this.#timer = null;
  }
}

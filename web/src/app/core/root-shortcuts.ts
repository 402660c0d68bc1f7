// How key presses are read and shown: the chords an event stands for, when the user is typing or a modal is open,
// and the key caps of a chord.

import { formatLang } from './i18n/formats';

const MODIFIER_KEYS = new Set(['meta', 'control', 'shift', 'alt']);

/** The chords a key event stands for ("mod+shift+n"); none for a modifier pressed alone. */
export function chordsOf(event: KeyboardEvent): string[] {
  const key = event.key.toLowerCase();
  if (MODIFIER_KEYS.has(key)) return [];
  const parts: string[] = [];
  if (event.metaKey || event.ctrlKey) parts.push('mod');
  if (event.altKey) parts.push('alt');
  if (event.shiftKey) parts.push('shift');
  let name = key;
  if (event.altKey && !/^[a-z]$/.test(key) && /^Key[A-Z]$/.test(event.code)) name = event.code.slice(3).toLowerCase();
  else if (key === ' ') name = 'space';
  const chords = [[...parts, name].join('+')];
  // Where the layout needs shift for a sign, the chord without shift matches too.
  if (event.shiftKey && name.length === 1 && !/[a-z0-9]/.test(name)) {
    chords.push([...parts.filter((part) => part !== 'shift'), name].join('+'));
  }
  return chords;
}

/** The focus is in a field, an editable element or the terminal. */
export function isTyping(event: KeyboardEvent): boolean {
  const target = event.target;
  if (!(target instanceof Element)) return false;
  return target.closest('input, textarea, select, [contenteditable="true"], .xterm') !== null;
}

export function isModalOpen(document: Document): boolean {
  return document.querySelector('[aria-modal="true"]') !== null;
}

function isMac(): boolean {
  const nav = globalThis.navigator;
  return /mac/i.test(nav?.platform ?? '') || /mac/i.test(nav?.userAgent ?? '');
}

const SYMBOLS: Readonly<Record<string, string>> = {
  shift: '⇧',
  arrowup: '↑',
  arrowdown: '↓',
  arrowleft: '←',
  arrowright: '→',
  enter: '↵',
  backspace: '⌫',
  delete: '⌦',
};

/** The keys whose cap is a word, in the language the window shows. */
const WORDS: Readonly<Record<'fr' | 'en', Readonly<Record<string, string>>>> = {
  fr: { space: 'Espace', escape: 'Échap' },
  en: { space: 'Space', escape: 'Esc' },
};

/** A key without a symbol: one character or a function key upper-cased ("F2"), any other name as written. */
function capOf(part: string): string {
  return part.length === 1 || /^f\d{1,2}$/.test(part) ? part.toUpperCase() : part;
}

/** The key caps of the first chord: Ctrl, ⇧ and N for "mod+shift+n" (⌘ and ⌥ on macOS). */
export function keySymbols(keys: string): string[] {
  const mac = isMac();
  return (keys.split(' ')[0] ?? '').split(/\+(?!$)/).map((part) => {
    if (part === 'mod') return mac ? '⌘' : 'Ctrl';
    if (part === 'alt') return mac ? '⌥' : 'Alt';
    return SYMBOLS[part] ?? WORDS[formatLang()][part] ?? capOf(part);
  });
}

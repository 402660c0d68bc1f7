// The user's preferences: one record under "velmar:settings", shared by every window, and the rules that turn
// whatever is stored (or typed in the settings panel) into valid values.

export const SETTINGS_KEY = 'velmar:settings';

export type Lang = 'fr' | 'en';
export type TerminalCursor = 'bar' | 'block' | 'underline';
export type TerminalDisplay = 'blocks' | 'roll';
export type TerminalPrompt = 'shell' | 'short' | 'blocks';
export type TerminalPromptShape = 'flat' | 'arrow' | 'round';
export type PromptSegment = 'host' | 'user' | 'path' | 'git' | 'code' | 'time';

export const PROMPT_SEGMENTS: readonly PromptSegment[] = ['host', 'user', 'path', 'git', 'code', 'time'];

export interface Settings {
  showHidden: boolean;
  verifyTransfers: boolean;
  formatOnSave: boolean;
  notifications: boolean;
  askDownloadDir: boolean;
  trashDays: number;
  parallelTransfers: number;
  idleMinutes: number;
  editorApp: string;
  localHome: string;
  lang: Lang;
  loginMotion: boolean;
  terminalFontSize: number;
  terminalLineHeight: number;
  terminalCursor: TerminalCursor;
  terminalDisplay: TerminalDisplay;
  terminalPrompt: TerminalPrompt;
  terminalPromptShape: TerminalPromptShape;
  terminalPromptSegments: PromptSegment[];
}

export const DEFAULT_SETTINGS: Readonly<Settings> = Object.freeze({
  showHidden: false,
  verifyTransfers: false,
  formatOnSave: true,
  notifications: true,
  askDownloadDir: false,
  trashDays: 7,
  parallelTransfers: 4,
  idleMinutes: 15,
  editorApp: '',
  localHome: '',
  lang: 'fr',
  loginMotion: true,
  terminalFontSize: 11,
  terminalLineHeight: 1.6,
  terminalCursor: 'underline',
  terminalDisplay: 'blocks',
  terminalPrompt: 'blocks',
  terminalPromptShape: 'flat',
  terminalPromptSegments: [...PROMPT_SEGMENTS],
});

export const IDLE_MINUTES_MAX = 240;

function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

function isFiniteNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

function oneOf<T extends string>(value: unknown, members: readonly T[], fallback: T): T {
  return members.includes(value as T) ? (value as T) : fallback;
}

function flag(value: unknown, fallback: boolean): boolean {
  return typeof value === 'boolean' ? value : fallback;
}

function text(value: unknown, fallback: string): string {
  return typeof value === 'string' ? value : fallback;
}

function wholeInRange(value: unknown, min: number, max: number, fallback: number): number {
  return isFiniteNumber(value) ? clamp(Math.round(value), min, max) : fallback;
}

/** The terminal numbers: a finite number (else the default) snapped to the step, then kept within the range. */
export function snap(value: unknown, step: number, min: number, max: number, fallback: number): number {
  const number = isFiniteNumber(value) ? value : fallback;
  const snapped = Math.round(number / step) * step;
  return clamp(Math.round(snapped * 100) / 100, min, max);
}

function promptSegments(value: unknown): PromptSegment[] {
  if (!Array.isArray(value)) return [...PROMPT_SEGMENTS];
  return PROMPT_SEGMENTS.filter((segment) => value.includes(segment));
}

/** The record from the stored text: absent, not JSON or not an object gives the defaults; then key by key. */
export function loadSettings(stored: string | null): Settings {
  let raw: unknown = null;
  if (stored !== null) {
    try {
      raw = JSON.parse(stored);
    } catch {
      raw = null;
    }
  }
  const from = typeof raw === 'object' && raw !== null && !Array.isArray(raw) ? (raw as Record<string, unknown>) : {};
  const d = DEFAULT_SETTINGS;
  return {
    showHidden: flag(from['showHidden'], d.showHidden),
    verifyTransfers: flag(from['verifyTransfers'], d.verifyTransfers),
    formatOnSave: flag(from['formatOnSave'], d.formatOnSave),
    notifications: flag(from['notifications'], d.notifications),
    askDownloadDir: flag(from['askDownloadDir'], d.askDownloadDir),
    trashDays: wholeInRange(from['trashDays'], 0, 365, d.trashDays),
    parallelTransfers: wholeInRange(from['parallelTransfers'], 1, 8, d.parallelTransfers),
    // Held to what the back end accepts, so a stored odd value can never make set_idle_timeout fail unseen.
    idleMinutes: wholeInRange(from['idleMinutes'], 0, IDLE_MINUTES_MAX, d.idleMinutes),
    editorApp: text(from['editorApp'], d.editorApp),
    localHome: text(from['localHome'], d.localHome),
    lang: from['lang'] === 'en' ? 'en' : 'fr',
    loginMotion: flag(from['loginMotion'], d.loginMotion),
    terminalFontSize: snap(from['terminalFontSize'], 0.5, 11, 16, d.terminalFontSize),
    terminalLineHeight: snap(from['terminalLineHeight'], 0.05, 1.2, 1.9, d.terminalLineHeight),
    terminalCursor: oneOf(from['terminalCursor'], ['bar', 'block', 'underline'], d.terminalCursor),
    terminalDisplay: oneOf(from['terminalDisplay'], ['blocks', 'roll'], d.terminalDisplay),
    terminalPrompt: oneOf(from['terminalPrompt'], ['shell', 'short', 'blocks'], d.terminalPrompt),
    terminalPromptShape: oneOf(from['terminalPromptShape'], ['flat', 'arrow', 'round'], d.terminalPromptShape),
    terminalPromptSegments: promptSegments(from['terminalPromptSegments']),
  };
}

// ---- what the settings panel's fields store -------------------------------------------------------------------------

/** Parallel transfers as typed: rounded, 1…8; not a number gives 1. */
export function parallelFromInput(typed: string): number {
  const number = Math.round(Number(typed));
  return Number.isFinite(number) ? clamp(number, 1, 8) : 1;
}

/** Trash days as typed: the whole number the text starts with, 0…365; not a number gives 0. */
export function trashDaysFromInput(typed: string): number {
  const number = Number.parseInt(typed, 10);
  return Number.isFinite(number) ? clamp(number, 0, 365) : 0;
}

/** Idle minutes as typed: rounded, 0…240; not a number (an empty field too) gives 0, "never close". */
export function idleMinutesFromInput(typed: string): number {
  const number = Math.round(Number(typed));
  return Number.isFinite(number) ? clamp(number, 0, IDLE_MINUTES_MAX) : 0;
}

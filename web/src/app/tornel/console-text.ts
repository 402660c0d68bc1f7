// What the run console shows, as terminal text: a run with its header and footer, a followed log, or a diagnostic.
// Colours are SGR sequences so the console draws them with the theme's terminal colours; the marks are ones the
// embedded faces or the system's symbol font draw.
import { SKIP_CODE } from './crontab-model';
import type { Run } from './script-runs';

export const SGR = { dim: 2, red: 31, green: 32, yellow: 33, blue: 34, magenta: 35, grey: 90 } as const;
export type Colour = keyof typeof SGR;

export const paint = (colour: Colour, text: string): string => `\x1b[${SGR[colour]}m${text}\x1b[0m`;

const CRLF = '\r\n';
const crlf = (text: string): string => text.replace(/\r?\n/g, CRLF);

/** "N ms" under a second, "S.s s" under a minute, else "M min SS". */
export function durationText(ms: number): string {
  if (ms < 1000) return `${Math.max(0, Math.round(ms))} ms`;
  if (ms < 60_000) return `${(ms / 1000).toFixed(1)} s`;
  const seconds = Math.floor(ms / 1000);
  return `${Math.floor(seconds / 60)} min ${String(seconds % 60).padStart(2, '0')}`;
}

const two = (n: number): string => String(n).padStart(2, '0');
/** "dd/mm/yy HH:MM", local time. */
export const shortDateText = (at: number): string => {
  const d = new Date(at);
  return `${two(d.getDate())}/${two(d.getMonth() + 1)}/${two(d.getFullYear() % 100)} ${two(d.getHours())}:${two(d.getMinutes())}`;
};
export const clockText = (at: number): string => {
  const date = new Date(at);
  return `${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`;
};

export interface RunHeader {
  /** The PATH a rehearsal runs with. */
  rehearsalPath: string;
}

/** A run as the console shows it: the command line, its output with CR LF, and the footer once it ended. */
export function runText(run: Run, header: RunHeader): string {
  const start = paint('grey', clockText(run.startedAt));
  const head = run.rehearsal
    ? paint('magenta', `⊙ répétition · ${run.scriptPath}`) +
      `  ${start}${CRLF}` +
      paint('grey', `  PATH=${header.rehearsalPath} · /bin/sh · sans terminal`) +
      CRLF
    : paint('blue', `$ ${run.scriptPath}`) + `  ${start}${CRLF}`;
  let text = head + crlf(run.text);
  if (run.code === undefined) return text;
  if (run.text !== '' && !run.text.endsWith('\n')) text += CRLF;
  const took = durationText((run.endedAt ?? run.startedAt) - run.startedAt);
  let footer: string;
  if (run.cancelled) footer = paint('yellow', `⨯ arrêté après ${took}`);
  else if (run.code === 0) footer = paint('green', `✓ terminé en ${took}`);
  else if (run.code === SKIP_CODE)
    footer = paint('yellow', '⊘ passage sauté : la précédente exécution tournait encore');
  else footer = paint('red', `✕ code ${run.code} · ${took}`);
  return text + footer + CRLF;
}

/** A followed log: its lines, or a dim word when it has none. */
export function logText(lines: readonly string[], emptyText: string): string {
  const shown = lines.filter((line, index) => line !== '' || index < lines.length - 1);
  return shown.length === 0 ? paint('dim', emptyText) + CRLF : shown.join(CRLF) + CRLF;
}

/** Lines joined for the console, ending with CR LF. */
export const consoleLines = (lines: readonly string[]): string => lines.join(CRLF) + CRLF;

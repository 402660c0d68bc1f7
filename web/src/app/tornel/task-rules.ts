// The task dialog's checks, apart from its view: the location, the variables, the cadence and the one-shot date.
import { checkVarName, isUnderRoot, onceDateFault, type TaskVar } from './crontab-model';

export const PRESETS = ['0 * * * *', '0 3 * * *', '0 4 * * 1', '0 0 1 * *', '*/15 * * * *'] as const;
export const DEFAULT_EXPRESSION = '0 3 * * *';

/** The dictionary key of what is wrong with a location, or null. */
export function locationFault(path: string, root: string): string | null {
  const trimmed = path.trim();
  if (trimmed === '') return 'pathEmpty';
  if (!trimmed.startsWith('/')) return 'pathAbsolute';
  if (trimmed.includes('..')) return 'pathParent';
  if (trimmed.endsWith('/')) return 'pathFile';
  // A script outside the root would be written, then not recognised as the task's, and refused by runs.
  if (root !== '' && !isUnderRoot(trimmed, root)) return 'pathOutside';
  return null;
}

/** Each row's fault key (null when fine); a row blank in both fields is ignored. */
export function varFaults(rows: readonly TaskVar[]): (string | null)[] {
  const seen = new Set<string>();
  return rows.map((row) => {
    const name = row.name.trim();
    if (name === '' && row.value.trim() === '') return null;
    const fault = checkVarName(name);
    if (fault === 'empty') return 'varsNameEmpty';
    if (fault === 'shape') return 'varsNameShape';
    if (fault === 'reserved') return 'varsNameReserved';
    if (seen.has(name)) return 'varsNameTwice';
    seen.add(name);
    return null;
  });
}

export function keptVars(rows: readonly TaskVar[]): TaskVar[] {
  const faults = varFaults(rows);
  return rows.flatMap((row, index) =>
    faults[index] === null && row.name.trim() !== '' ? [{ name: row.name.trim(), value: row.value }] : [],
  );
}

/** The five cells of an expression: all empty for none, a missing field as "*". */
export function cellsOf(expression: string): string[] {
  const trimmed = expression.trim();
  if (trimmed === '') return ['', '', '', '', ''];
  const fields = trimmed.split(/\s+/);
  return Array.from({ length: 5 }, (_, index) => fields[index] ?? '*');
}

/** The expression after typing into one cell; emptied when every field is "*" and the cell was cleared. */
export function withCell(expression: string, index: number, typed: string): string {
  const fields = cellsOf(expression).map((cell) => (cell === '' ? '*' : cell));
  fields[index] = typed.trim() === '' ? '*' : typed.trim();
  const joined = fields.join(' ');
  return joined === '* * * * *' && typed.trim() === '' ? '' : joined;
}

export const fieldCount = (expression: string): number =>
  expression.trim() === '' ? 0 : expression.trim().split(/\s+/).length;

/** "YYYY-MM-DDTHH:MM" of a local time. */
export function localInput(at: number): string {
  const d = new Date(at);
  const two = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}T${two(d.getHours())}:${two(d.getMinutes())}`;
}

/** Tomorrow at the next whole hour. */
export function defaultOnce(now: number): number {
  const d = new Date(now + 86_400_000);
  d.setMinutes(0, 0, 0);
  d.setHours(d.getHours() + 1);
  return d.getTime();
}

/** The local time a "YYYY-MM-DDTHH:MM" text names, or null. */
export function parseLocalInput(text: string): number | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/.exec(text.trim());
  if (!match) return null;
  const [, y, mo, d, h, mi] = match.map(Number);
  const date = new Date(y, mo - 1, d, h, mi, 0, 0);
  return date.getMonth() === mo - 1 && date.getDate() === d ? date.getTime() : null;
}

/** The one-shot date's fault key, or null. */
export function onceFault(text: string, now: number): string | null {
  const at = parseLocalInput(text);
  if (at === null) return 'onceInvalid';
  const fault = onceDateFault(new Date(at), now);
  return fault === 'past' ? 'oncePast' : fault === 'far' ? 'onceFar' : null;
}

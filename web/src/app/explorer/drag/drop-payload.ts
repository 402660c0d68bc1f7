// What a drop from another window carries, checked before anything acts on it: it arrives as any JSON value, and
// its names become paths on a server.
import type { DropPayload } from '../actions/clipboard-bridge';

// eslint-disable-next-line no-control-regex
const UNFIT_NAME = /[/\\\u0000-\u001f\u007f]/;

function isEntryName(value: unknown): value is string {
  return typeof value === 'string' && value !== '' && value !== '.' && value !== '..' && !UNFIT_NAME.test(value);
}

function isEntry(value: unknown): boolean {
  if (typeof value !== 'object' || value === null) return false;
  const entry = value as Record<string, unknown>;
  return isEntryName(entry['name']) && typeof entry['isDir'] === 'boolean';
}

/** The payload as the clipboard takes it, or null when it is not one. */
export function asDropPayload(value: unknown): DropPayload | null {
  if (typeof value !== 'object' || value === null) return null;
  const given = value as Record<string, unknown>;
  const entries = given['entries'];
  if (
    typeof given['connectionId'] !== 'string' ||
    given['connectionId'] === '' ||
    typeof given['host'] !== 'string' ||
    typeof given['fromDir'] !== 'string' ||
    !given['fromDir'].startsWith('/') ||
    typeof given['copy'] !== 'boolean' ||
    !Array.isArray(entries) ||
    entries.length === 0 ||
    !entries.every(isEntry)
  )
    return null;
  return {
    connectionId: given['connectionId'],
    host: given['host'],
    fromDir: given['fromDir'],
    copy: given['copy'],
    entries: entries.map((entry: { name: string; isDir: boolean }) => ({ name: entry.name, isDir: entry.isDir })),
  };
}

/** A pointer position from an event: both coordinates finite numbers. */
export function asPoint(value: unknown): { x: number; y: number } | null {
  if (typeof value !== 'object' || value === null) return null;
  const { x, y } = value as Record<string, unknown>;
  return typeof x === 'number' && typeof y === 'number' && Number.isFinite(x) && Number.isFinite(y) ? { x, y } : null;
}

// Scripts and categories as paths under the scripts root: names, new paths, and what a category holds.
import type { RawEntry } from '../core/commands';

export const NEW_SCRIPT_CONTENT = '#!/usr/bin/env bash\nset -euo pipefail\n\necho "à écrire"\n';
export const NEW_SCRIPT_MODE = '755';
/** The root group's folder name. */
export const ROOT_GROUP = '.';

/** Why a script or category name cannot be used, or null. */
export function nameFault(name: string): 'path' | 'reserved' | 'empty' | null {
  const trimmed = name.trim();
  if (trimmed === '') return 'empty';
  if (trimmed.includes('/')) return 'path';
  if (trimmed === '.' || trimmed === '..') return 'reserved';
  return null;
}

/** The path a new script of that name gets in that category, ".sh" added when missing. */
export function scriptPathFor(root: string, folder: string, name: string): string {
  const base = root.replace(/\/+$/, '');
  const file = name.trim().endsWith('.sh') ? name.trim() : `${name.trim()}.sh`;
  return folder === ROOT_GROUP ? `${base}/${file}` : `${base}/${folder}/${file}`;
}

/**
 * Where each script under a renamed category goes, nested categories included: their lines, logs and history
 * must follow as well as those of the scripts directly inside.
 */
export function categoryRenamePlan(
  root: string,
  from: string,
  to: string,
  scripts: Iterable<string>,
): [string, string][] {
  const base = root.replace(/\/+$/, '');
  const old = `${base}/${from}/`;
  return [...scripts]
    .filter((path) => path.startsWith(old))
    .map((path) => [path, `${base}/${to}/${path.slice(old.length)}`]);
}

/** A category folder may be removed only when a fresh listing shows nothing at all in it, hidden files included. */
export const isEmptyFolder = (listing: readonly RawEntry[]): boolean =>
  listing.every((entry) => entry.name === '.' || entry.name === '..');

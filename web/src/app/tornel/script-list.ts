// The scripts of a scripts root as cards see them: which listed files are scripts, and how they group by folder.
import type { RawEntry } from '../core/commands';
import { ROOT_GROUP } from './categories';

/** Folder levels below the root whose files are listed; the folders of the next level still show, empty. */
export const LIST_DEPTH = 3;

export interface Script {
  path: string;
  name: string;
  /** Relative to the root; "." for the root itself. */
  folder: string;
  size: number;
  modified: number;
  /** The mode is unknown, or the owner may execute it. */
  executable: boolean;
}

export interface ScriptGroup {
  folder: string;
  scripts: Script[];
}

const NOT_SCRIPTS = new Set(
  'bak conf csv env gz ini json lock log md pid sql tar tmp toml txt xml yaml yml zip'.split(' '),
);

const ownerMayRun = (mode: number | undefined): boolean => mode === undefined || (mode & 0o100) !== 0;

/** A file is a card unless its extension names data, and it cannot be run. */
export function isScriptFile(name: string, mode: number | undefined): boolean {
  if (name.startsWith('.')) return false;
  if (ownerMayRun(mode) && mode !== undefined) return true;
  const dot = name.lastIndexOf('.');
  if (dot <= 0) return true;
  return !NOT_SCRIPTS.has(name.slice(dot + 1).toLowerCase());
}

export interface Listing {
  scripts: Script[];
  folders: string[];
}

/**
 * Lists the root and its folders level by level (each level's folders at once). A root that cannot be listed fails
 * the whole listing; a deeper folder that cannot is taken as empty.
 */
export async function listScripts(root: string, list: (path: string) => Promise<RawEntry[] | null>): Promise<Listing> {
  const base = root.replace(/\/+$/, '');
  const scripts: Script[] = [];
  const folders: string[] = [];
  let level: string[] = [ROOT_GROUP];
  for (let depth = 0; depth <= LIST_DEPTH && level.length > 0; depth++) {
    const listings = await Promise.all(
      level.map((folder) => {
        const path = folder === ROOT_GROUP ? base : `${base}/${folder}`;
        const listed = list(path).then((entries) => entries ?? []);
        return depth === 0 ? listed : listed.catch(() => []);
      }),
    );
    const next: string[] = [];
    level.forEach((folder, index) => {
      for (const entry of listings[index]) {
        if (entry.name.startsWith('.')) continue;
        const relative = folder === ROOT_GROUP ? entry.name : `${folder}/${entry.name}`;
        const path = `${base}/${relative}`;
        if (entry.is_dir) {
          folders.push(relative);
          if (depth < LIST_DEPTH) next.push(relative);
        } else if (isScriptFile(entry.name, entry.mode)) {
          scripts.push({
            path,
            name: entry.name,
            folder,
            size: entry.size,
            modified: entry.mtime ?? 0,
            executable: ownerMayRun(entry.mode),
          });
        }
      }
    });
    level = next;
  }
  return { scripts, folders };
}

/** Groups in display order: by the stored order, the root first when it is not in it, then by folder name. */
export function groupScripts(
  scripts: readonly Script[],
  folders: readonly string[],
  order: readonly string[] = [],
  rowOrder: readonly string[] = [],
): ScriptGroup[] {
  const names = new Set<string>([ROOT_GROUP, ...folders, ...scripts.map((script) => script.folder)]);
  const rank = (folder: string): number => {
    const at = order.indexOf(folder);
    if (at >= 0) return at;
    return folder === ROOT_GROUP ? -1 : order.length;
  };
  const rowRank = (path: string): number => {
    const at = rowOrder.indexOf(path);
    return at >= 0 ? at : rowOrder.length;
  };
  return [...names]
    .sort((a, b) => rank(a) - rank(b) || a.localeCompare(b))
    .map((folder) => ({
      folder,
      scripts: scripts
        .filter((script) => script.folder === folder)
        .map((script, index) => ({ script, index }))
        .sort((a, b) => rowRank(a.script.path) - rowRank(b.script.path) || a.index - b.index)
        .map(({ script }) => script),
    }));
}

/** The folder's scripts matching a filter text: lower-cased against names, as written against folders. */
export function filterScripts(scripts: readonly Script[], text: string): Script[] {
  const wanted = text.trim().toLowerCase();
  if (wanted === '') return [...scripts];
  return scripts.filter((script) => script.name.toLowerCase().includes(wanted) || script.folder.includes(wanted));
}

// One row of a folder tree, and how rows are made from listing entries and kept in order. Nodes are never changed in
// place: a change makes new nodes from the root down to the changed one, so untouched branches keep their identity
// and their rows are not drawn again.
import type { ListingEntry } from '../../sessions/directory-listing';
import { ROOT_PATH, childPath } from './tree-paths';

export interface TreeNode {
  readonly name: string;
  readonly path: string;
  readonly isDir: boolean;
  readonly expanded: boolean;
  readonly loading: boolean;
  /** Null while the folder was never loaded. */
  readonly children: readonly TreeNode[] | null;
  /** Why the last load failed, or null. */
  readonly error: string | null;
  /** Kept from the entry for downloads and the copy menu. */
  readonly size?: number;
  readonly mode?: number;
}

/** What the menus and actions need of a node. */
export interface TreeItem {
  readonly path: string;
  readonly name: string;
  readonly isDir: boolean;
  readonly size?: number;
  readonly mode?: number;
}

export function bareRoot(): TreeNode {
  return {
    name: ROOT_PATH,
    path: ROOT_PATH,
    isDir: true,
    expanded: false,
    loading: false,
    children: null,
    error: null,
  };
}

export function isHiddenName(name: string): boolean {
  return name.startsWith('.');
}

export function itemOf(node: TreeItem): TreeItem {
  return {
    path: node.path,
    name: node.name,
    isDir: node.isDir,
    ...(node.size !== undefined && { size: node.size }),
    ...(node.mode !== undefined && { mode: node.mode }),
  };
}

// The default collation of the web view, as `localeCompare` without arguments, made once: big folders sort fast.
const collator = new Intl.Collator();

/** Folders first, then by name. */
export function compareNodes(a: TreeNode, b: TreeNode): number {
  if (a.isDir !== b.isDir) return a.isDir ? -1 : 1;
  return collator.compare(a.name, b.name);
}

function freshNode(parent: string, entry: ListingEntry): TreeNode {
  return {
    name: entry.name,
    path: childPath(parent, entry.name),
    isDir: entry.isDir,
    expanded: false,
    loading: false,
    children: null,
    error: null,
    size: entry.size,
    ...(entry.mode !== undefined && { mode: entry.mode }),
  };
}

/** The kept node with the entry's size and mode, the same object when they did not change. */
function updatedNode(node: TreeNode, entry: ListingEntry): TreeNode {
  if (node.size === entry.size && node.mode === entry.mode) return node;
  const { mode: _old, ...rest } = node;
  return { ...rest, size: entry.size, ...(entry.mode !== undefined && { mode: entry.mode }) };
}

/**
 * The folder's children rebuilt from its entries, sorted: a child with the same name and kind is kept with its own
 * expansion and children, any other is a fresh, collapsed, unloaded node. Unchanged children give back the same list.
 */
export function mergedChildren(folder: TreeNode, entries: readonly ListingEntry[]): readonly TreeNode[] {
  const known = new Map((folder.children ?? []).map((child) => [child.name, child]));
  const next = entries
    .map((entry) => {
      const old = known.get(entry.name);
      return old && old.isDir === entry.isDir ? updatedNode(old, entry) : freshNode(folder.path, entry);
    })
    .sort(compareNodes);
  const before = folder.children;
  if (before && before.length === next.length && before.every((child, index) => child === next[index])) return before;
  return next;
}

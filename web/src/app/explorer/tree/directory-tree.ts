// A lazily loaded folder tree that follows a listing: the folder the listing opens is revealed and expanded, folders
// expanded by hand stay so as the listing moves, and rows are selected like the listing's entries. Where folders are
// read from is the source's business; the remote and the local tree only differ by it.
import { computed, effect, inject, signal, untracked } from '@angular/core';
import { SettingsStore } from '../../core/settings/settings-store';
import type { ListingEntry } from '../../sessions/directory-listing';
import { bareRoot, isHiddenName, itemOf, mergedChildren, type TreeItem, type TreeNode } from './tree-node';
import { ROOT_PATH, failureDetail, pathChain } from './tree-paths';
import { textOf } from '../../core/errors';

/** What feeds a tree. */
export interface TreeSource {
  /** Whether there is anything to show. */
  active(): boolean;
  /** The listing's folder and its entries. */
  currentPath(): string;
  entries(): readonly ListingEntry[];
  /** The folder's entries; nothing when there is nothing to ask; rejects with the failure text. */
  fetchEntries(path: string): Promise<readonly ListingEntry[] | null | undefined>;
}

function findIn(root: TreeNode, path: string): TreeNode | undefined {
  const chain = pathChain(path);
  let node: TreeNode | undefined = root;
  for (const step of chain.slice(1)) {
    node = node.children?.find((child) => child.path === step);
    if (!node) return undefined;
  }
  return node;
}

/** The tree with the node at the end of the chain replaced; the same tree when nothing changed or it is missing. */
function patchedAt(node: TreeNode, chain: readonly string[], depth: number, change: (node: TreeNode) => TreeNode) {
  if (depth === chain.length - 1) return change(node);
  const children = node.children;
  const at = children ? children.findIndex((child) => child.path === chain[depth + 1]) : -1;
  if (!children || at < 0) return node;
  const updated: TreeNode = patchedAt(children[at], chain, depth + 1, change);
  if (updated === children[at]) return node;
  const copy = children.slice();
  copy[at] = updated;
  return { ...node, children: copy };
}

export abstract class DirectoryTree {
  readonly #settings = inject(SettingsStore);
  readonly #root = signal<TreeNode>(bareRoot());
  readonly #selection = signal<ReadonlySet<string>>(new Set());
  readonly #anchor = signal<string | null>(null);

  readonly root = this.#root.asReadonly();
  readonly selection = this.#selection.asReadonly();

  /** The paths drawn, top to bottom: the root, then every shown child of an expanded node, depth first. */
  readonly visiblePaths = computed(() => {
    const showHidden = this.#settings.showHidden();
    const paths: string[] = [];
    const walk = (node: TreeNode) => {
      paths.push(node.path);
      if (!node.expanded || !node.children) return;
      for (const child of node.children) if (showHidden || !isHiddenName(child.name)) walk(child);
    };
    walk(this.root());
    return paths;
  });
  readonly #visibleIndex = computed(() => new Map(this.visiblePaths().map((path, index) => [path, index])));

  // A reset starts a new generation: loads and reveals of an earlier one land nowhere.
  #generation = 0;
  #lastTicket = 0;
  readonly #loads = new Map<string, number>();
  #reveals: Promise<void> = Promise.resolve();
  #followed: string | null = null;

  protected constructor(protected readonly source: TreeSource) {
    effect(() => {
      if (!source.active()) {
        untracked(() => this.#reset());
        return;
      }
      const path = source.currentPath();
      const entries = source.entries();
      untracked(() => this.#follow(path, entries));
    });
  }

  // ---- following the listing ---------------------------------------------------------------------------------------

  #follow(path: string, entries: readonly ListingEntry[]): void {
    if (path !== this.#followed) {
      this.#followed = path;
      void this.reveal(path);
      return;
    }
    const node = this.find(path);
    if (!node || (node.children === null && !node.expanded)) void this.reveal(path);
    else this.#merge(path, entries);
  }

  #reset(): void {
    this.#generation++;
    this.#loads.clear();
    this.#followed = null;
    const root = this.root();
    if (root.children !== null || root.expanded || root.loading || root.error !== null) this.#root.set(bareRoot());
    this.clearSelection();
  }

  /** A folder that was never loaded and is collapsed is left alone; any other takes the entries as its children. */
  #merge(path: string, entries: readonly ListingEntry[]): void {
    this.#patch(path, (node) => {
      if (!node.isDir || (node.children === null && !node.expanded)) return node;
      const children = mergedChildren(node, entries);
      return children === node.children ? node : { ...node, children };
    });
  }

  // ---- the model ---------------------------------------------------------------------------------------------------

  find(path: string): TreeNode | undefined {
    return findIn(this.root(), path);
  }

  /** Folders only: an expanded one collapses and keeps its children; a collapsed one is loaded again. */
  toggle(node: TreeNode): Promise<void> {
    if (!node.isDir) return Promise.resolve();
    const current = this.find(node.path) ?? node;
    if (current.expanded) {
      this.#patch(node.path, (found) => ({ ...found, expanded: false }));
      return Promise.resolve();
    }
    return this.expand(node.path);
  }

  /** Marks the folder expanded and loads it; a failure with a reason keeps it open with the reason shown. */
  async expand(path: string): Promise<void> {
    const node = this.find(path);
    if (!node || !node.isDir) return;
    const generation = this.#generation;
    const ticket = ++this.#lastTicket;
    this.#loads.set(path, ticket);
    this.#patch(path, (found) => ({ ...found, expanded: true, loading: true, error: null }));

    let entries: readonly ListingEntry[] | null | undefined;
    let failure: string | null = null;
    try {
      entries = await this.source.fetchEntries(path);
    } catch (error) {
      failure = failureDetail(textOf(error));
    }
    // A later load of the same folder, or a reset, has the last word.
    if (generation !== this.#generation || this.#loads.get(path) !== ticket) return;
    this.#loads.delete(path);

    if (entries) {
      const fetched = entries;
      this.#patch(path, (found) => ({ ...found, loading: false, children: mergedChildren(found, fetched) }));
      return;
    }
    const shown = failure !== null && failure.trim() !== '';
    this.#patch(path, (found) => ({
      ...found,
      loading: false,
      error: shown ? failure : null,
      expanded: shown && found.expanded,
    }));
  }

  /** Opens a collapsed folder under a drag. */
  springOpen(path: string): Promise<void> {
    const node = this.find(path);
    return node?.isDir && !node.expanded ? this.expand(path) : Promise.resolve();
  }

  /** Loads an expanded folder again; a collapsed one waits until it is opened. */
  refresh(path: string): Promise<void> {
    return this.find(path)?.expanded ? this.expand(path) : Promise.resolve();
  }

  /** Opens every folder down to the path, after the reveals queued before it. */
  reveal(path: string): Promise<void> {
    const run = this.#reveals.then(() => this.#revealNow(path));
    this.#reveals = run.catch(() => {});
    return this.#reveals;
  }

  /** Settles once every reveal queued so far has run. */
  revealed(): Promise<void> {
    return this.#reveals;
  }

  async #revealNow(path: string): Promise<void> {
    const generation = this.#generation;
    const chain = pathChain(path);
    for (const [index, step] of chain.entries()) {
      if (generation !== this.#generation) return;
      const node = this.find(step);
      if (!node) return;
      if (index < chain.length - 1) {
        if (!node.expanded || node.children === null) await this.expand(step);
        continue;
      }
      // The listing's entries only stand for this folder while the listing still shows it.
      const entries = this.source.currentPath() === step ? this.source.entries() : [];
      if (entries.length === 0) {
        await this.expand(step);
        return;
      }
      this.#patch(step, (found) => ({ ...found, expanded: true, loading: false, error: null }));
      this.#merge(step, entries);
    }
  }

  #patch(path: string, change: (node: TreeNode) => TreeNode): void {
    const root = this.root();
    const next = patchedAt(root, pathChain(path), 0, change);
    if (next !== root) this.#root.set(next);
  }

  // ---- selection ---------------------------------------------------------------------------------------------------

  isSelected(path: string): boolean {
    return this.selection().has(path);
  }

  selectOnly(path: string): void {
    this.#selection.set(new Set([path]));
    this.#anchor.set(path);
  }

  toggleSelection(path: string): void {
    const next = new Set(this.selection());
    if (next.has(path)) next.delete(path);
    else next.add(path);
    this.#selection.set(next);
    this.#anchor.set(path);
  }

  /** Selects these paths, the first as the anchor. */
  selectPaths(paths: readonly string[]): void {
    this.#selection.set(new Set(paths.filter((path) => path !== ROOT_PATH)));
    this.#anchor.set(paths[0] ?? null);
  }

  /** The visible paths from the anchor to the target; the target alone without a visible anchor. */
  extendTo(path: string, additive = false): void {
    const visible = this.visiblePaths();
    const to = visible.indexOf(path);
    if (to < 0) return;
    const anchor = this.#anchor();
    const from = anchor === null ? -1 : visible.indexOf(anchor);
    if (from < 0) {
      this.selectOnly(path);
      return;
    }
    const range = visible.slice(Math.min(from, to), Math.max(from, to) + 1).filter((known) => known !== ROOT_PATH);
    this.#selection.set(new Set(additive ? [...this.selection(), ...range] : range));
  }

  clearSelection(): void {
    if (this.selection().size > 0) this.#selection.set(new Set());
    this.#anchor.set(null);
  }

  /** The selected nodes but the root, in tree order. */
  selectedNodes(): TreeItem[] {
    const selection = this.selection();
    const found: TreeItem[] = [];
    if (selection.size === 0) return found;
    const walk = (node: TreeNode) => {
      if (node.path !== ROOT_PATH && selection.has(node.path)) found.push(itemOf(node));
      for (const child of node.children ?? []) walk(child);
    };
    walk(this.root());
    return found;
  }

  /** Whether the visible row just above (-1) or below (+1) this one is selected too. */
  neighbourSelected(path: string, step: 1 | -1): boolean {
    const index = this.#visibleIndex().get(path);
    if (index === undefined) return false;
    const neighbour = this.visiblePaths()[index + step];
    return neighbour !== undefined && this.selection().has(neighbour);
  }
}

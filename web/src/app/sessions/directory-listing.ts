// One folder as a pane shows it: path, entries, filters, selection, history and a per-path cache. Where the entries
// come from is the subclass's business (a server, the local disk); everything else is shared.
import { computed, inject, signal } from '@angular/core';
import { childPath } from '../core/child-path';
import type { RawEntry, StatResult } from '../core/commands';
import { I18nService } from '../core/i18n/i18n.service';
import { SettingsStore } from '../core/settings/settings-store';

/** A folder entry as listings keep it. */
export interface ListingEntry {
  readonly name: string;
  readonly isDir: boolean;
  readonly size: number;
  readonly mode?: number;
  readonly owner?: string;
  readonly group?: string;
}

/** The back end's listing and stat records. */
export type { RawEntry, StatResult } from '../core/commands';

/**
 * What stands in for a path whose look-up failed (a broken connection, a time-out, a refusal): for all we know a
 * file is there, an empty one of unknown age, so an overwrite check asks rather than writes over it.
 */
export const UNKNOWN_FILE: StatResult = { exists: true, isDir: false, size: 0, mtime: 0 };

export interface Crumb {
  readonly name: string;
  readonly path: string;
}

export const HISTORY_CAP = 50;

export function toListingEntry(raw: RawEntry): ListingEntry {
  return {
    name: raw.name,
    isDir: raw.is_dir,
    size: raw.size,
    ...(raw.mode !== undefined && { mode: raw.mode }),
    ...(raw.owner !== undefined && { owner: raw.owner }),
    ...(raw.group !== undefined && { group: raw.group }),
  };
}

/** "/" plus every component but the last. */
export function parentOf(path: string): string {
  const parts = path.split('/').filter((part) => part !== '');
  return '/' + parts.slice(0, -1).join('/');
}

export abstract class DirectoryListing {
  protected readonly i18n = inject(I18nService);
  readonly #settings = inject(SettingsStore);

  protected readonly currentPathState = signal('/');
  protected readonly entriesState = signal<readonly ListingEntry[]>([]);
  // A count, not a flag: a refresh may run beside a navigation, and the first to end must not clear the other's busy.
  readonly #busy = signal(0);
  protected readonly errorState = signal<string | null>(null);
  readonly #selection = signal<ReadonlySet<string>>(new Set());
  readonly #anchor = signal<string | null>(null);
  readonly #back = signal<readonly string[]>([]);
  readonly #forward = signal<readonly string[]>([]);
  #seen = new Map<string, readonly ListingEntry[]>();
  #navigation = 0;

  readonly currentPath = this.currentPathState.asReadonly();
  readonly entries = this.entriesState.asReadonly();
  readonly loading = computed(() => this.#busy() > 0);
  readonly error = this.errorState.asReadonly();
  readonly filter = signal('');
  readonly kindFilter = signal('all');
  readonly selection = this.#selection.asReadonly();
  readonly focused = this.#anchor.asReadonly();

  readonly shownEntries = computed(() =>
    this.#settings.showHidden() ? this.entries() : this.entries().filter((entry) => !entry.name.startsWith('.')),
  );
  readonly filteredEntries = computed(() => {
    const kind = this.kindFilter();
    const text = this.filter().trim().toLowerCase();
    return this.shownEntries()
      .filter((entry) => kind === 'all' || (kind === 'dirs' ? entry.isDir : !entry.isDir))
      .filter((entry) => text === '' || entry.name.toLowerCase().includes(text));
  });
  readonly atRoot = computed(() => this.currentPath() === '/');
  readonly breadcrumb = computed<Crumb[]>(() => {
    const parts = this.currentPath()
      .split('/')
      .filter((part) => part !== '');
    return parts.map((name, index) => ({ name, path: '/' + parts.slice(0, index + 1).join('/') }));
  });
  readonly selectionCount = computed(() => this.selection().size);
  readonly hasSelection = computed(() => this.selection().size > 0);
  readonly selectedEntries = computed(() => this.entries().filter((entry) => this.selection().has(entry.name)));
  readonly canGoBack = computed(() => this.#back().length > 0);
  readonly canGoForward = computed(() => this.#forward().length > 0);
  readonly backTarget = computed(() => this.#back().at(-1) ?? null);
  readonly forwardTarget = computed(() => this.#forward().at(-1) ?? null);

  // ---- what a subclass supplies ------------------------------------------------------------------------------------

  protected abstract fetchEntries(path: string): Promise<ListingEntry[]>;
  protected abstract makeDir(path: string): Promise<void>;
  protected abstract makeFile(path: string): Promise<void>;
  protected abstract removePath(path: string, isDir: boolean, escalate: boolean): Promise<void>;
  protected abstract renamePath(from: string, to: string): Promise<void>;
  abstract stat(path: string): Promise<StatResult | undefined>;

  // ---- busy wrapper ------------------------------------------------------------------------------------------------

  /** Runs the work with the busy flag; a failure becomes `error` and the result undefined. */
  async run<T>(work: () => Promise<T>): Promise<T | undefined> {
    this.errorState.set(null);
    try {
      return await this.#busyWhile(work);
    } catch (error) {
      this.errorState.set(this.i18n.errorText(error));
      return undefined;
    }
  }

  async runVoid(work: () => Promise<unknown>): Promise<boolean> {
    let ok = false;
    await this.run(async () => {
      await work();
      ok = true;
    });
    return ok;
  }

  clearError(): void {
    this.errorState.set(null);
  }

  // ---- navigation --------------------------------------------------------------------------------------------------

  async listDir(path: string, options: { history?: boolean } = {}): Promise<boolean> {
    // Only the latest request may land: a slow answer for an older one must not take the user back there.
    const ticket = ++this.#navigation;
    const changes = path !== this.currentPath();
    if (changes && options.history !== false) this.#pushBack(this.currentPath());

    const cached = changes ? this.#seen.get(path) : undefined;
    if (cached) {
      this.#resetView();
      this.entriesState.set(cached);
      this.currentPathState.set(path);
      this.errorState.set(null);
      try {
        const fresh = await this.fetchEntries(path);
        this.#seen.set(path, fresh);
        if (this.currentPath() === path) this.entriesState.set(fresh);
      } catch (error) {
        if (this.currentPath() === path) this.errorState.set(this.i18n.errorText(error));
      }
      return true;
    }

    let fetched: ListingEntry[] | undefined;
    const ok = await this.runVoid(async () => {
      fetched = await this.fetchEntries(path);
    });
    if (ticket !== this.#navigation) return false;
    if (!ok || !fetched) return false;
    if (changes) this.#resetView();
    this.#seen.set(path, fetched);
    this.entriesState.set(fetched);
    this.currentPathState.set(path);
    return true;
  }

  /** Follows a folder shown elsewhere (a terminal's working folder) without the busy flag. */
  async followTo(path: string): Promise<boolean> {
    const before = this.currentPath();
    if (path === before) return true;
    let fetched: ListingEntry[];
    try {
      fetched = await this.fetchEntries(path);
    } catch {
      return false;
    }
    if (this.currentPath() !== before) return false;
    this.#pushBack(before);
    this.#resetView();
    this.#seen.set(path, fetched);
    this.entriesState.set(fetched);
    this.currentPathState.set(path);
    this.errorState.set(null);
    return true;
  }

  async goBack(): Promise<boolean> {
    return this.#travel(this.#back, this.#forward);
  }

  async goForward(): Promise<boolean> {
    return this.#travel(this.#forward, this.#back);
  }

  openDir(name: string): Promise<boolean> {
    return this.listDir(this.pathTo(name));
  }

  navigateUp(): Promise<boolean> {
    return this.listDir(parentOf(this.currentPath()));
  }

  /**
   * Lists the current folder again, with the busy flag. It takes no navigation ticket, so a folder being opened still
   * lands; its own answer is dropped when a navigation started after it or the folder shown changed.
   */
  async refresh(): Promise<boolean> {
    const path = this.currentPath();
    const ticket = this.#navigation;
    let fetched: ListingEntry[];
    try {
      fetched = await this.#busyWhile(() => this.fetchEntries(path));
    } catch (error) {
      if (ticket === this.#navigation && this.currentPath() === path) this.errorState.set(this.i18n.errorText(error));
      return false;
    }
    this.#seen.set(path, fetched);
    if (ticket !== this.#navigation || this.currentPath() !== path) return false;
    this.entriesState.set(fetched);
    this.errorState.set(null);
    return true;
  }

  async refreshQuietly(): Promise<void> {
    const path = this.currentPath();
    try {
      const fresh = await this.fetchEntries(path);
      this.#seen.set(path, fresh);
      if (this.currentPath() === path) this.entriesState.set(fresh);
    } catch {
      // A quiet refresh shows nothing when it fails.
    }
  }

  clearSeen(): void {
    this.#seen = new Map();
    this.#back.set([]);
    this.#forward.set([]);
  }

  /** Back to the empty root view; the cache and history go too. */
  protected resetListing(): void {
    this.clearSeen();
    this.#resetView();
    this.currentPathState.set('/');
    this.entriesState.set([]);
  }

  // ---- selection ---------------------------------------------------------------------------------------------------

  isSelected(name: string): boolean {
    return this.selection().has(name);
  }

  selectOnly(name: string): void {
    this.#selection.set(new Set([name]));
    this.#anchor.set(name);
  }

  toggleSelection(name: string): void {
    const next = new Set(this.selection());
    if (next.has(name)) next.delete(name);
    else next.add(name);
    this.#selection.set(next);
    this.#anchor.set(name);
  }

  selectNames(names: readonly string[]): void {
    this.#selection.set(new Set(names));
    this.#anchor.set(names[0] ?? null);
  }

  selectAll(): void {
    const names = this.filteredEntries().map((entry) => entry.name);
    this.#selection.set(new Set(names));
    this.#anchor.set(names[0] ?? null);
  }

  clearSelection(): void {
    this.#selection.set(new Set());
    this.#anchor.set(null);
  }

  extendTo(name: string, add = false): void {
    const names = this.filteredEntries().map((entry) => entry.name);
    const to = names.indexOf(name);
    if (to < 0) return;
    const anchor = this.#anchor();
    const from = anchor === null ? -1 : names.indexOf(anchor);
    if (from < 0) {
      this.selectOnly(name);
      return;
    }
    const range = names.slice(Math.min(from, to), Math.max(from, to) + 1);
    this.#selection.set(new Set(add ? [...this.selection(), ...range] : range));
  }

  neighbour(name: string | null, step: number): string | null {
    const names = this.filteredEntries().map((entry) => entry.name);
    if (names.length === 0) return null;
    if (name === null) return step > 0 ? names[0] : names[names.length - 1];
    const index = names.indexOf(name);
    if (index < 0) return names[0];
    return names[Math.min(names.length - 1, Math.max(0, index + step))];
  }

  // ---- changes -----------------------------------------------------------------------------------------------------

  mkdir(name: string): Promise<boolean> {
    return this.mkdirAt(this.pathTo(name));
  }

  mkfile(name: string): Promise<boolean> {
    return this.mkfileAt(this.pathTo(name));
  }

  // The "…At" forms take paths worked out when the user asked, so a folder opened meanwhile changes nothing.

  async mkdirAt(path: string): Promise<boolean> {
    const ok = await this.runVoid(() => this.makeDir(path));
    if (ok) await this.refresh();
    return ok;
  }

  async mkfileAt(path: string): Promise<boolean> {
    const ok = await this.runVoid(() => this.makeFile(path));
    if (ok) await this.refresh();
    return ok;
  }

  async remove(entry: ListingEntry): Promise<boolean> {
    const ok = await this.runVoid(() => this.removePath(this.pathTo(entry.name), entry.isDir, true));
    const failure = this.error();
    await this.refresh();
    if (!ok && this.error() === null) this.errorState.set(failure);
    return ok;
  }

  rename(entry: ListingEntry, newName: string): Promise<boolean> {
    return this.renameAt(this.pathTo(entry.name), newName);
  }

  /** Renames within the folder the path lies in. */
  async renameAt(from: string, newName: string): Promise<boolean> {
    const ok = await this.runVoid(() => this.renamePath(from, childPath(parentOf(from), newName)));
    if (ok) await this.refresh();
    return ok;
  }

  /** Creates the folder unless it is one already; failures reach the caller. */
  async ensureDir(path: string): Promise<void> {
    const found = await this.stat(path);
    if (found?.exists && found.isDir) return;
    await this.makeDir(path);
  }

  removeSilently(path: string, isDir: boolean, escalate = true): Promise<void> {
    return this.removePath(path, isDir, escalate);
  }

  /** Runs a group of operations; the remote side gathers its privileged retries around it. */
  runBatch<T>(work: () => Promise<T>): Promise<T> {
    return work();
  }

  batchRecovered(): ReadonlySet<string> {
    return new Set();
  }

  pathTo(name: string): string {
    const current = this.currentPath();
    return current === '/' ? `/${name}` : `${current}/${name}`;
  }

  // ---- inside ------------------------------------------------------------------------------------------------------

  async #busyWhile<T>(work: () => Promise<T>): Promise<T> {
    this.#busy.update((count) => count + 1);
    try {
      return await work();
    } finally {
      this.#busy.update((count) => count - 1);
    }
  }

  #pushBack(path: string): void {
    this.#back.update((stack) => [...stack, path].slice(-HISTORY_CAP));
    this.#forward.set([]);
  }

  #resetView(): void {
    this.filter.set('');
    this.kindFilter.set('all');
    this.clearSelection();
  }

  async #travel(
    from: ReturnType<typeof signal<readonly string[]>>,
    to: ReturnType<typeof signal<readonly string[]>>,
  ): Promise<boolean> {
    const stack = from();
    const target = stack.at(-1);
    if (target === undefined) return false;
    from.set(stack.slice(0, -1));
    const left = this.currentPath();
    const ok = await this.listDir(target, { history: false });
    if (ok) to.update((other) => [...other, left].slice(-HISTORY_CAP));
    return ok;
  }
}

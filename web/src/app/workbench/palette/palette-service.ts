// The command palette's model: open or not, the query, the filters (the scope always first), and the folder browsed
// inside the palette, read beside the tab's own listing so that the tab stays where it is.
import { Injectable, computed, effect, inject, signal, untracked } from '@angular/core';
import { I18nService } from '../../core/i18n/i18n.service';
import { TabSessions } from '../../sessions/tab-sessions';
import {
  MAX_FILTERS,
  PALETTE_OPTIONS,
  type PaletteCategory,
  type PaletteCommand,
  type PaletteFilter,
} from './palette-command';
import { PALETTE_RANK, PaletteCommands } from './palette-commands';

export interface BrowsedEntry {
  readonly name: string;
  readonly isDir: boolean;
}

@Injectable({ providedIn: 'root' })
export class PaletteService {
  readonly #tabs = inject(TabSessions);
  readonly #registry = inject(PaletteCommands);
  readonly #i18n = inject(I18nService);

  readonly #open = signal(false);
  readonly #filters = signal<readonly PaletteFilter[]>([]);
  readonly #refused = signal(false);
  readonly #query = signal('');
  readonly #browsePath = signal<string | null>(null);
  readonly #browsed = signal<readonly BrowsedEntry[]>([]);
  #browseTicket = 0;

  readonly open = this.#open.asReadonly();
  readonly filters = this.#filters.asReadonly();
  readonly refused = this.#refused.asReadonly();
  readonly query = this.#query.asReadonly();
  /** Null: the tab's current folder. */
  readonly browsePath = this.#browsePath.asReadonly();

  readonly #remote = computed(() => this.#tabs.focused()?.remote() ?? null);
  readonly available = computed(() => this.#tabs.focused()?.settled() === true);
  readonly scope = computed(() => (this.#filters()[0]?.kind === 'scope' ? this.#filters()[0].key : null));
  readonly browsingElsewhere = computed(() => this.#browsePath() !== null);
  /** The folder whose entries the palette offers. */
  readonly browsedFolder = computed(() => this.#browsePath() ?? this.#remote()?.currentPath() ?? '/');
  readonly browsedEntries = computed<readonly BrowsedEntry[]>(() =>
    this.#browsePath() === null ? (this.#remote()?.shownEntries() ?? []) : this.#browsed(),
  );

  /** The palette's own commands: one per option not yet set. */
  readonly #filterCommands = computed<PaletteCommand[]>(() =>
    PALETTE_OPTIONS.filter((key) => !this.hasOption(key)).map((key) => ({
      id: `filter:${key}`,
      category: 'filtres',
      label: key,
      detail: this.#i18n.t(`palette.options.${key}`),
      icon: 'plus',
      hint: this.#i18n.t('palette.hints.set'),
      keepOpen: true,
      run: () => this.addFilter({ kind: 'option', key, label: key }),
    })),
  );

  /** The current command list, in the registry's order. */
  readonly commands = this.#registry.commands;

  constructor() {
    this.#registry.register({ rank: PALETTE_RANK.filters, commands: () => this.#filterCommands() });
    // Nothing to act on: the palette goes and stays closed until the focused tab is settled again.
    effect(() => {
      if (!this.available()) untracked(() => this.close());
    });
  }

  toggle(): void {
    if (!this.available()) return;
    if (this.#open()) this.close();
    else this.#open.set(true);
  }

  close(): void {
    this.#open.set(false);
    this.#refused.set(false);
    this.resetBrowse();
  }

  reset(): void {
    this.#query.set('');
    this.#filters.set([]);
    this.#refused.set(false);
  }

  setQuery(query: string): void {
    this.#query.set(query);
  }

  addFilter(filter: PaletteFilter): void {
    const filters = this.#filters();
    if (filters.some((other) => other.key === filter.key)) return;
    if (filters.length >= MAX_FILTERS) {
      this.#refused.set(true);
      return;
    }
    this.#filters.set(
      filter.kind === 'scope' ? [filter, ...filters.filter((other) => other.kind !== 'scope')] : [...filters, filter],
    );
    this.#refused.set(false);
  }

  removeFilter(key: string): void {
    const filters = this.#filters();
    if (!filters.some((filter) => filter.key === key)) return;
    this.#filters.set(filters.filter((filter) => filter.key !== key));
    this.#refused.set(false);
  }

  removeLastFilter(): void {
    const last = this.#filters().at(-1);
    if (last) this.removeFilter(last.key);
  }

  restrictTo(category: PaletteCategory): void {
    const name = this.#i18n.t(`palette.categories.${category}`).toLowerCase();
    this.addFilter({ kind: 'scope', key: category, label: name });
  }

  /** Opens the palette on the files of the folder. */
  searchIn(path: string): void {
    if (!this.available()) return;
    this.reset();
    if (path === this.#remote()?.currentPath()) this.resetBrowse();
    else this.browseInto(path);
    this.restrictTo('fichiers');
    this.#open.set(true);
  }

  /** Shows the folder's entries without touching the tab; a folder that cannot be read shows as empty. */
  browseInto(path: string): void {
    const remote = this.#remote();
    const ticket = ++this.#browseTicket;
    this.#browsePath.set(path);
    this.#browsed.set([]);
    if (!remote) return;
    void remote.peekDir(path).then((entries) => {
      if (ticket !== this.#browseTicket) return;
      this.#browsed.set(
        entries
          .filter((entry) => entry.name !== '.' && entry.name !== '..')
          .sort((a, b) => Number(b.isDir) - Number(a.isDir) || a.name.localeCompare(b.name)),
      );
    });
  }

  resetBrowse(): void {
    this.#browseTicket++;
    this.#browsePath.set(null);
    this.#browsed.set([]);
  }

  gotoCommand(text: string): PaletteCommand | null {
    return this.#tabs.focused()?.connected() ? this.#registry.goto(text) : null;
  }

  labelOf(filter: PaletteFilter): string {
    if (filter.kind !== 'scope' || filter.key !== 'fichiers') return filter.label;
    const folder = this.browsedFolder();
    const last = folder
      .split('/')
      .filter((part) => part !== '')
      .at(-1);
    return last === undefined ? '/' : `${last}/`;
  }

  hasOption(key: string): boolean {
    return this.#filters().some((filter) => filter.kind === 'option' && filter.key === key);
  }
}

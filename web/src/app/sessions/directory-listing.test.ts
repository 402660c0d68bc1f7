import { describe, expect, it } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { DirectoryListing, HISTORY_CAP, type ListingEntry, type StatResult } from './directory-listing';
import { SettingsStore } from '../core/settings/settings-store';
import { installFakeHost } from '../../testing/fake-host';

const file = (name: string): ListingEntry => ({ name, isDir: false, size: 1 });
const dir = (name: string): ListingEntry => ({ name, isDir: true, size: 0 });

/** A listing over an in-memory tree; a folder holding an Error fails to list, a pending gate holds the answer. */
class MemoryListing extends DirectoryListing {
  readonly tree = new Map<string, ListingEntry[] | Error>();
  readonly fetched: string[] = [];
  gate: Promise<void> | null = null;
  removeFailure: string | null = null;

  protected async fetchEntries(path: string): Promise<ListingEntry[]> {
    this.fetched.push(path);
    if (this.gate) await this.gate;
    const found = this.tree.get(path);
    if (found === undefined) throw `VELMAR_ERR:read_dir\u001f${path} : No such file: No such file`;
    if (found instanceof Error) throw found.message;
    return [...found];
  }
  protected async makeDir(path: string): Promise<void> {
    this.tree.set(path, []);
  }
  protected async makeFile(): Promise<void> {}
  protected async removePath(path: string): Promise<void> {
    if (this.removeFailure) throw this.removeFailure;
    this.tree.delete(path);
  }
  protected async renamePath(): Promise<void> {}
  async stat(path: string): Promise<StatResult | undefined> {
    return this.tree.has(path) ? { exists: true, isDir: true } : { exists: false, isDir: false };
  }
}

function makeListing(): MemoryListing {
  installFakeHost();
  return TestBed.runInInjectionContext(() => new MemoryListing());
}

function names(listing: DirectoryListing): string[] {
  return listing.entries().map((entry) => entry.name);
}

describe('DirectoryListing navigation', () => {
  it('lets only the latest request land when an older one answers last', async () => {
    const listing = makeListing();
    listing.tree.set('/home', [file('slow')]);
    listing.tree.set('/etc', [file('fast')]);
    let open!: () => void;
    listing.gate = new Promise((resolve) => (open = resolve));
    const slow = listing.listDir('/home');
    listing.gate = null;
    expect(await listing.listDir('/etc')).toBe(true);
    open();
    expect(await slow).toBe(false);
    expect(listing.currentPath()).toBe('/etc');
    expect(names(listing)).toEqual(['fast']);
  });

  /** Holds the next fetches until the returned function is called. */
  const hold = (listing: MemoryListing) => {
    let open!: () => void;
    listing.gate = new Promise((resolve) => (open = resolve));
    return open;
  };

  it('lets a folder being opened land when a refresh runs meanwhile, with its history', async () => {
    const listing = makeListing();
    listing.tree.set('/a', [file('here')]);
    listing.tree.set('/a/new', [file('inside')]);
    await listing.listDir('/a');

    const open = hold(listing);
    const opening = listing.openDir('new');
    listing.gate = null;
    expect(await listing.refresh()).toBe(true);
    expect(listing.loading()).toBe(true);
    open();

    expect(await opening).toBe(true);
    expect(listing.currentPath()).toBe('/a/new');
    expect(names(listing)).toEqual(['inside']);
    expect(listing.loading()).toBe(false);
    expect(listing.backTarget()).toBe('/a');
    expect(await listing.goBack()).toBe(true);
    expect(listing.currentPath()).toBe('/a');
  });

  it('drops the answer of a refresh when a navigation started after it', async () => {
    const listing = makeListing();
    listing.tree.set('/a', [file('old')]);
    listing.tree.set('/b', [file('b')]);
    await listing.listDir('/a');
    listing.tree.set('/a', [file('fresh')]);

    const open = hold(listing);
    const refreshing = listing.refresh();
    listing.gate = null;
    expect(await listing.listDir('/b')).toBe(true);
    listing.tree.set('/a', new Error('VELMAR_ERR:read_dir\u001f/a : Permission denied: Permission denied'));
    open();

    expect(await refreshing).toBe(false);
    expect(listing.currentPath()).toBe('/b');
    expect(names(listing)).toEqual(['b']);
    expect(listing.error()).toBeNull();
    expect(listing.loading()).toBe(false);
  });

  it.each([
    ['lands', false],
    ['keeps the entries and shows the error when it fails', true],
  ])('a refresh with nothing else going on %s', async (_what, fails) => {
    const listing = makeListing();
    listing.tree.set('/a', [file('old')]);
    await listing.listDir('/a');
    listing.filter.set('o');
    listing.tree.set('/a', fails ? new Error('VELMAR_ERR:read_dir\u001f/a : gone: gone') : [file('new')]);

    expect(await listing.refresh()).toBe(!fails);
    expect(names(listing)).toEqual([fails ? 'old' : 'new']);
    expect(listing.error()).toBe(fails ? 'Lecture du dossier impossible : /a : gone: gone' : null);
    expect(listing.filter()).toBe('o');
  });

  it('shows a cached folder at once, then its fresh entries', async () => {
    const listing = makeListing();
    listing.tree.set('/a', [file('old')]);
    listing.tree.set('/b', []);
    await listing.listDir('/a');
    await listing.listDir('/b');

    listing.tree.set('/a', [file('new')]);
    let open!: () => void;
    listing.gate = new Promise((resolve) => (open = resolve));
    const done = listing.listDir('/a');
    expect(listing.currentPath()).toBe('/a');
    expect(names(listing)).toEqual(['old']);
    expect(listing.loading()).toBe(false);
    open();
    await done;
    expect(names(listing)).toEqual(['new']);
  });

  it('keeps the cached entries with the error when the fresh listing fails', async () => {
    const listing = makeListing();
    listing.tree.set('/a', [file('kept')]);
    listing.tree.set('/b', []);
    await listing.listDir('/a');
    await listing.listDir('/b');
    listing.tree.set('/a', new Error('VELMAR_ERR:read_dir\u001f/a : Permission denied: Permission denied'));

    expect(await listing.listDir('/a')).toBe(true);
    expect(names(listing)).toEqual(['kept']);
    expect(listing.error()).toBe('Lecture du dossier impossible : /a : Permission denied: Permission denied');
  });

  it('leaves path and entries unchanged when an unseen folder fails, history entry kept', async () => {
    const listing = makeListing();
    listing.tree.set('/a', [file('x')]);
    await listing.listDir('/a');
    expect(await listing.listDir('/missing')).toBe(false);
    expect(listing.currentPath()).toBe('/a');
    expect(names(listing)).toEqual(['x']);
    expect(listing.error()).toMatch(/^Lecture du dossier impossible : \/missing/);
    expect(listing.backTarget()).toBe('/a');
  });

  it('goes back and forward, and a new navigation clears forward', async () => {
    const listing = makeListing();
    for (const path of ['/a', '/b', '/c']) listing.tree.set(path, []);
    listing.tree.set('/', []);
    await listing.listDir('/a');
    await listing.listDir('/b');
    await listing.listDir('/c');

    expect(await listing.goBack()).toBe(true);
    expect(listing.currentPath()).toBe('/b');
    expect(listing.forwardTarget()).toBe('/c');
    expect(await listing.goForward()).toBe(true);
    expect(listing.currentPath()).toBe('/c');
    await listing.goBack();
    await listing.listDir('/a');
    expect(listing.canGoForward()).toBe(false);
  });

  it(`keeps only the last ${HISTORY_CAP} folders on the back stack`, async () => {
    const listing = makeListing();
    for (let n = 1; n <= HISTORY_CAP + 1; n++) listing.tree.set(`/d${n}`, []);
    for (let n = 1; n <= HISTORY_CAP + 1; n++) await listing.listDir(`/d${n}`);
    let steps = 0;
    while (await listing.goBack()) steps++;
    expect(steps).toBe(HISTORY_CAP);
    // "/" went first: the oldest kept is the first folder visited.
    expect(listing.currentPath()).toBe('/d1');
  });

  it('followTo of a folder that cannot be listed changes nothing', async () => {
    const listing = makeListing();
    listing.tree.set('/a', [file('x')]);
    await listing.listDir('/a');
    expect(await listing.followTo('/nowhere')).toBe(false);
    expect(listing.currentPath()).toBe('/a');
    expect(listing.error()).toBeNull();
    expect(listing.canGoBack()).toBe(true);
    expect(listing.backTarget()).toBe('/');
  });

  it('builds the breadcrumb and the parent', async () => {
    const listing = makeListing();
    listing.tree.set('/srv/www', []);
    listing.tree.set('/srv', []);
    await listing.listDir('/srv/www');
    expect(listing.breadcrumb()).toEqual([
      { name: 'srv', path: '/srv' },
      { name: 'www', path: '/srv/www' },
    ]);
    await listing.navigateUp();
    expect(listing.currentPath()).toBe('/srv');
    expect(listing.pathTo('x')).toBe('/srv/x');
  });
});

describe('DirectoryListing selection', () => {
  async function listed(entries: ListingEntry[]) {
    const listing = makeListing();
    listing.tree.set('/', entries);
    await listing.refresh();
    return listing;
  }

  it.each<[string, string, boolean, string[]]>([
    ['forward from the anchor', 'd', false, ['b', 'c', 'd']],
    ['backward from the anchor', 'a', false, ['a', 'b']],
    ['added to the selection', 'd', true, ['b', 'c', 'd', 'x']],
  ])('extendTo %s', async (_case, to, add, selected) => {
    const listing = await listed(['a', 'b', 'c', 'd', 'x'].map(file));
    listing.selectOnly('x');
    listing.toggleSelection('b');
    listing.toggleSelection('b');
    listing.toggleSelection('b');
    if (!add) listing.selectOnly('b');
    listing.extendTo(to, add);
    expect([...listing.selection()].sort()).toEqual(selected);
    expect(listing.focused()).toBe('b');
  });

  it('extendTo without a known anchor selects only the name; an unknown name does nothing', async () => {
    const listing = await listed(['a', 'b'].map(file));
    listing.extendTo('b');
    expect([...listing.selection()]).toEqual(['b']);
    listing.extendTo('zzz');
    expect([...listing.selection()]).toEqual(['b']);
  });

  it('hides dot files unless the setting shows them, also from selectAll', async () => {
    const listing = await listed([dir('.git'), file('.env'), file('app.js')]);
    listing.selectAll();
    expect([...listing.selection()]).toEqual(['app.js']);
    TestBed.inject(SettingsStore).update({ showHidden: true });
    listing.selectAll();
    expect([...listing.selection()]).toEqual(['.git', '.env', 'app.js']);
  });

  it('filters by kind and text', async () => {
    const listing = await listed([dir('Logs'), file('log.txt'), file('app.js')]);
    listing.filter.set(' LOG ');
    expect(listing.filteredEntries().map((entry) => entry.name)).toEqual(['Logs', 'log.txt']);
    listing.kindFilter.set('files');
    expect(listing.filteredEntries().map((entry) => entry.name)).toEqual(['log.txt']);
    listing.kindFilter.set('dirs');
    expect(listing.filteredEntries().map((entry) => entry.name)).toEqual(['Logs']);
  });

  it.each<[string, string | null, number, string | null]>([
    ['first without a name', null, 1, 'a'],
    ['last without a name going up', null, -1, 'c'],
    ['clamped at the end', 'c', 1, 'c'],
    ['an unknown name gives the first', 'q', -1, 'a'],
    ['one step', 'a', 1, 'b'],
  ])('neighbour: %s', async (_case, name, step, expected) => {
    const listing = await listed(['a', 'b', 'c'].map(file));
    expect(listing.neighbour(name, step)).toBe(expected);
  });
});

describe('DirectoryListing changes', () => {
  it('keeps the removal error after the automatic refresh succeeded', async () => {
    const listing = makeListing();
    listing.tree.set('/', [file('locked')]);
    await listing.refresh();
    listing.removeFailure = 'VELMAR_ERR:remove\u001f/locked : Permission denied: Permission denied';
    expect(await listing.remove(file('locked'))).toBe(false);
    expect(listing.error()).toBe('Suppression impossible : /locked : Permission denied: Permission denied');
    expect(listing.fetched.at(-1)).toBe('/');
  });

  it('mkdir refreshes the folder; ensureDir creates only a missing folder', async () => {
    const listing = makeListing();
    listing.tree.set('/', []);
    await listing.refresh();
    const before = listing.fetched.length;
    expect(await listing.mkdir('new')).toBe(true);
    expect(listing.tree.has('/new')).toBe(true);
    expect(listing.fetched.length).toBe(before + 1);
    await listing.ensureDir('/new');
    await listing.ensureDir('/other');
    expect(listing.tree.has('/other')).toBe(true);
  });
});

import { Injectable, inject, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { SettingsStore } from '../../core/settings/settings-store';
import { TAB_SESSION_ID } from '../../core/session-scope';
import type { ListingEntry } from '../../sessions/directory-listing';
import { RemoteSession } from '../../sessions/remote-session';
import { installFakeHost } from '../../../testing/fake-host';
import { DirectoryTree, type TreeSource } from './directory-tree';
import { RemoteTree } from './remote-tree';
import type { TreeNode } from './tree-node';

const dir = (name: string): ListingEntry => ({ name, isDir: true, size: 0 });
const file = (name: string, mode?: number): ListingEntry => ({
  name,
  isDir: false,
  size: 10,
  ...(mode !== undefined && { mode }),
});

/** A listing and a disk: folders answer their entries, a text answers as a failure, a missing folder gives nothing. */
@Injectable()
class FakeSource implements TreeSource {
  readonly isActive = signal(true);
  readonly path = signal('/');
  readonly listed = signal<readonly ListingEntry[]>([]);
  readonly fetched: string[] = [];
  folders: Record<string, readonly ListingEntry[] | string> = {};

  active = () => this.isActive();
  currentPath = () => this.path();
  entries = () => this.listed();

  async fetchEntries(path: string): Promise<readonly ListingEntry[] | null> {
    this.fetched.push(path);
    const found = this.folders[path];
    if (typeof found === 'string') throw found;
    return found ?? null;
  }

  /** What a listing does when it opens a folder. */
  show(path: string): void {
    const found = this.folders[path];
    this.path.set(path);
    this.listed.set(typeof found === 'string' ? [] : (found ?? []));
  }
}

@Injectable()
class TestTree extends DirectoryTree {
  constructor() {
    super(inject(FakeSource));
  }
}

function setup(folders: FakeSource['folders']): { source: FakeSource; tree: TestTree } {
  TestBed.configureTestingModule({ providers: [FakeSource, TestTree] });
  const source = TestBed.inject(FakeSource);
  source.folders = folders;
  return { source, tree: TestBed.inject(TestTree) };
}

/** Lets the tree react to its source and finish what it queued. */
async function settle(tree: DirectoryTree): Promise<void> {
  TestBed.tick();
  await tree.revealed();
  TestBed.tick();
  await tree.revealed();
}

function names(node: TreeNode | undefined): string[] {
  return (node?.children ?? []).map((child) => child.name);
}

const DISK: FakeSource['folders'] = {
  '/': [dir('var'), dir('etc'), file('swap')],
  '/var': [dir('www'), dir('log'), dir('lib')],
  '/var/log': [file('syslog'), dir('nginx'), file('auth.log')],
  '/var/log/nginx': [file('access.log')],
};

describe('DirectoryTree', () => {
  describe('following the listing', () => {
    it('opens the listing’s folder: each collapsed ancestor is read, the folder itself takes the listing’s entries', async () => {
      const { source, tree } = setup(DISK);
      source.show('/var/log');
      await settle(tree);

      expect(source.fetched).toEqual(['/', '/var']);
      const log = tree.find('/var/log');
      expect(log).toMatchObject({ expanded: true, loading: false, error: null });
      // Folders first, then by name.
      expect(names(log)).toEqual(['nginx', 'auth.log', 'syslog']);
      expect(names(tree.find('/var'))).toEqual(['lib', 'log', 'www']);
      expect(tree.visiblePaths()).toEqual([
        '/',
        '/etc',
        '/var',
        '/var/lib',
        '/var/log',
        '/var/log/nginx',
        '/var/log/auth.log',
        '/var/log/syslog',
        '/var/www',
        '/swap',
      ]);
    });

    it('keeps the expanded subfolders of a folder whose entries change, and gives the renamed one a fresh node', async () => {
      const { source, tree } = setup(DISK);
      source.show('/var');
      await settle(tree);
      await tree.expand('/var/log');
      await tree.expand('/var/log/nginx');
      const keptLog = tree.find('/var/log');

      // The listing renames "www" to "html" and refreshes.
      source.listed.set([dir('html'), dir('log'), dir('lib')]);
      await settle(tree);

      expect(names(tree.find('/var'))).toEqual(['html', 'lib', 'log']);
      expect(tree.find('/var/log')).toBe(keptLog);
      expect(tree.find('/var/log/nginx')?.expanded).toBe(true);
      expect(tree.find('/var/html')).toMatchObject({ expanded: false, children: null });
    });

    it('reads a folder revealed while the listing shows another one, instead of taking that one’s entries', async () => {
      const { source, tree } = setup(DISK);
      source.show('/var');
      await settle(tree);
      source.fetched.length = 0;
      await tree.reveal('/var/log/nginx');
      expect(source.fetched).toEqual(['/var/log', '/var/log/nginx']);
      expect(names(tree.find('/var/log/nginx'))).toEqual(['access.log']);
    });

    it('takes a folder of the same name but another kind as new', async () => {
      const { source, tree } = setup(DISK);
      source.show('/var');
      await settle(tree);
      await tree.expand('/var/log');
      source.listed.set([file('log'), dir('lib')]);
      await settle(tree);
      expect(tree.find('/var/log')).toMatchObject({ isDir: false, expanded: false, children: null });
    });

    it('goes back to a bare root when the source turns inactive, and reveals again once active', async () => {
      const { source, tree } = setup(DISK);
      source.show('/var/log');
      await settle(tree);
      tree.selectOnly('/var/log/syslog');

      source.isActive.set(false);
      await settle(tree);
      expect(tree.root()).toEqual({
        name: '/',
        path: '/',
        isDir: true,
        expanded: false,
        loading: false,
        children: null,
        error: null,
      });
      expect(tree.selection().size).toBe(0);

      source.fetched.length = 0;
      source.isActive.set(true);
      await settle(tree);
      expect(source.fetched).toEqual(['/', '/var']);
      expect(tree.find('/var/log')?.expanded).toBe(true);
    });

    it('drops a load that was still running when the source went away', async () => {
      const { source, tree } = setup(DISK);
      let answer!: (entries: ListingEntry[]) => void;
      source.fetchEntries = (path) => {
        source.fetched.push(path);
        return new Promise((resolve) => (answer = resolve));
      };
      TestBed.tick();
      await Promise.resolve();
      expect(tree.root().loading).toBe(true);

      source.isActive.set(false);
      TestBed.tick();
      answer([dir('stale')]);
      await tree.revealed();
      expect(tree.root().children).toBeNull();
    });
  });

  describe('loading a folder', () => {
    it('keeps the reason of a failed load, after the last U+001F, and stays open to show it', async () => {
      const { tree } = setup({
        ...DISK,
        '/etc': 'VELMAR_ERR:read_dir\u001f/etc : Permission denied: Permission denied',
      });
      await settle(tree);
      await tree.expand('/etc');
      expect(tree.find('/etc')).toMatchObject({
        expanded: true,
        loading: false,
        error: '/etc : Permission denied: Permission denied',
      });
    });

    it('closes again when the load gave nothing and no reason', async () => {
      const { tree } = setup(DISK);
      await settle(tree);
      await tree.expand('/etc');
      expect(tree.find('/etc')).toMatchObject({ expanded: false, loading: false, error: null, children: null });
    });

    it('collapses an expanded folder with its children kept, and reads it again when it opens', async () => {
      const { source, tree } = setup(DISK);
      await settle(tree);
      const root = tree.find('/')!;
      await tree.toggle(root);
      expect(tree.root()).toMatchObject({ expanded: false });
      expect(names(tree.root())).toEqual(['etc', 'var', 'swap']);
      source.fetched.length = 0;
      await tree.toggle(tree.root());
      expect(source.fetched).toEqual(['/']);
      expect(tree.root().expanded).toBe(true);

      await tree.toggle(tree.find('/swap')!);
      expect(source.fetched).toEqual(['/']);
    });

    it('refreshes only expanded folders, and spring-opens only collapsed ones', async () => {
      const { source, tree } = setup(DISK);
      await settle(tree);
      source.fetched.length = 0;
      await tree.refresh('/var');
      expect(source.fetched).toEqual([]);
      await tree.springOpen('/var');
      await tree.springOpen('/var');
      await tree.refresh('/var');
      expect(source.fetched).toEqual(['/var', '/var']);
    });
  });

  describe('selection', () => {
    async function opened() {
      const { source, tree } = setup({ ...DISK, '/': [dir('.git'), ...(DISK['/'] as ListingEntry[])] });
      source.show('/var/log');
      await settle(tree);
      return tree;
    }

    it('selects the visible rows between the anchor and the target, either way, hidden rows left out', async () => {
      const tree = await opened();
      expect(tree.visiblePaths()).not.toContain('/.git');

      tree.selectOnly('/var/log/nginx');
      tree.extendTo('/etc');
      expect([...tree.selection()]).toEqual(['/etc', '/var', '/var/lib', '/var/log', '/var/log/nginx']);
      tree.extendTo('/var/log/syslog');
      expect([...tree.selection()]).toEqual(['/var/log/nginx', '/var/log/auth.log', '/var/log/syslog']);

      tree.selectOnly('/swap');
      tree.extendTo('/var/www', true);
      expect([...tree.selection()].sort()).toEqual(['/swap', '/var/www']);
      expect(tree.selectedNodes().map((node) => node.path)).toEqual(['/var/www', '/swap']);

      TestBed.inject(SettingsStore).update({ showHidden: true });
      tree.selectOnly('/etc');
      tree.extendTo('/');
      expect([...tree.selection()]).toEqual(['/.git', '/etc']);
    });

    it('selects the target alone without an anchor, or when the anchor is no longer visible', async () => {
      const tree = await opened();
      tree.extendTo('/var/www');
      expect([...tree.selection()]).toEqual(['/var/www']);

      tree.selectOnly('/var/log/nginx');
      await tree.toggle(tree.find('/var/log')!);
      tree.extendTo('/etc');
      expect([...tree.selection()]).toEqual(['/etc']);
    });

    it('tells rows drawn joined to a selected neighbour', async () => {
      const tree = await opened();
      tree.selectOnly('/var/log/auth.log');
      tree.toggleSelection('/var/log/syslog');
      expect(tree.neighbourSelected('/var/log/auth.log', 1)).toBe(true);
      expect(tree.neighbourSelected('/var/log/auth.log', -1)).toBe(false);
      expect(tree.neighbourSelected('/var/log/syslog', -1)).toBe(true);
      expect(tree.neighbourSelected('/var/log/syslog', 1)).toBe(false);
      tree.toggleSelection('/var/log/syslog');
      expect(tree.neighbourSelected('/var/log/auth.log', 1)).toBe(false);
    });
  });
});

describe('RemoteTree', () => {
  it('shows /var/log opened by the session: reads "/" then "/var", never /var/log a second time', async () => {
    const host = installFakeHost((cmd, args) => {
      if (cmd === 'sftp_active_connections') return [];
      if (cmd === 'sftp_connect') return 'u@h:22#1';
      if (cmd !== 'sftp_list_dir') return null;
      const entries: Record<string, unknown[]> = {
        '/': [{ name: 'var', is_dir: true, size: 0 }],
        '/var': [{ name: 'log', is_dir: true, size: 0 }],
        '/var/log': [
          { name: 'syslog', is_dir: false, size: 12, mode: 0o100640 },
          { name: 'apt', is_dir: true, size: 0 },
        ],
      };
      return entries[String(args['path'])] ?? [];
    });
    TestBed.configureTestingModule({
      providers: [RemoteSession, RemoteTree, { provide: TAB_SESSION_ID, useValue: 's1' }],
    });
    const session = TestBed.inject(RemoteSession);
    await session.connect({
      host: 'h',
      port: 22,
      user: 'u',
      authMethod: 'password',
      password: 'pw',
      anchor: '/var/log',
    });
    expect(session.currentPath()).toBe('/var/log');
    const before = host.callsTo('sftp_list_dir').length;

    const tree = TestBed.inject(RemoteTree);
    await settle(tree);

    const listed = host.callsTo('sftp_list_dir').slice(before);
    expect(listed.map((call) => call.args)).toEqual([
      { connectionId: 'u@h:22#1', path: '/' },
      { connectionId: 'u@h:22#1', path: '/var' },
    ]);
    expect(tree.find('/var/log')).toMatchObject({ expanded: true, loading: false });
    expect(tree.find('/var/log')?.children).toEqual([
      {
        name: 'apt',
        path: '/var/log/apt',
        isDir: true,
        expanded: false,
        loading: false,
        children: null,
        error: null,
        size: 0,
      },
      {
        name: 'syslog',
        path: '/var/log/syslog',
        isDir: false,
        expanded: false,
        loading: false,
        children: null,
        error: null,
        size: 12,
        mode: 0o100640,
      },
    ]);
    sessionStorage.clear();
  });
});

import { Injectable, inject, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it, vi } from 'vitest';
import { DialogService } from '../../core/dialogs/dialog-service';
import type { DirectoryListing, ListingEntry } from '../../sessions/directory-listing';
import type { Profile } from '../../sessions/profile';
import type { RemoteSession } from '../../sessions/remote-session';
import { TabSession } from '../../sessions/tab-session';
import { installFakeHost } from '../../../testing/fake-host';
import type { MenuItem } from '../../core/context-menu/menu-item';
import { DockLayout } from '../../workbench/dock/dock-service';
import { FileActions, type DeleteTarget, type DownloadSource } from '../actions/file-actions';
import { keyText } from '../../core/shortcuts/shortcut-registry';
import { DirectoryTree, type TreeSource } from './directory-tree';
import { TreeActions, type TreeScope } from './tree-actions';
import { TreeMenu } from './tree-menu';
import type { TreeNode } from './tree-node';
import type { Protocol } from '../../sessions/connect-request';
import { remoteFsFor } from '../../sessions/sftp-fs';

const dir = (name: string, mode?: number): ListingEntry => ({ name, isDir: true, size: 0, ...(mode && { mode }) });
const file = (name: string, mode?: number): ListingEntry => ({ name, isDir: false, size: 5, ...(mode && { mode }) });

const FOLDERS: Record<string, ListingEntry[]> = {
  '/': [dir('srv')],
  '/srv': [dir('app', 0o40755), file('a.log', 0o100644), file('b.log', 0o100644), dir('data', 0o40700)],
  '/srv/app': [file('main.py', 0o100644)],
};

@Injectable()
class FakeSource implements TreeSource {
  readonly fetched: string[] = [];
  active = () => true;
  currentPath = () => '/srv';
  entries = () => FOLDERS['/srv'];
  async fetchEntries(path: string) {
    this.fetched.push(path);
    return FOLDERS[path] ?? [];
  }
}

@Injectable()
class TestTree extends DirectoryTree {
  constructor() {
    super(inject(FakeSource));
  }
}

/** File actions that record what the tree asks of them. */
@Injectable()
class RecordingActions extends FileActions {
  readonly deletes: { listing: DirectoryListing; targets: readonly DeleteTarget[]; host: string | null }[] = [];
  readonly copied: string[] = [];
  readonly downloads: { sources: readonly DownloadSource[]; localDir: string }[] = [];
  remaining: string[] = [];

  override deleteTargets(listing: DirectoryListing, targets: readonly DeleteTarget[], host?: string | null) {
    this.deletes.push({ listing, targets, host: host ?? null });
    return Promise.resolve(this.remaining);
  }

  override copyPath(text: string) {
    this.copied.push(text);
    return Promise.resolve();
  }

  override downloadFiles(_remote: RemoteSession, sources: readonly DownloadSource[], localDir: string) {
    this.downloads.push({ sources, localDir });
    return Promise.resolve();
  }
}

const PROFILE: Profile = {
  id: 'root@prod:2222',
  name: 'prod',
  host: 'prod',
  port: 2222,
  user: 'root',
  keyPath: null,
  hasSecret: false,
  favorites: [],
};

function fakeRemote(protection: string | null, protocol = 'sftp') {
  return {
    connectionId: signal(protocol === 'sftp' ? 'root@prod:2222#3' : `${protocol}://root@prod:21#3`),
    protocol: signal(protocol),
    can: remoteFsFor(protocol as Protocol).can,
    protection: signal(protection),
    host: signal('prod'),
    profileId: signal(PROFILE.id),
    currentPath: signal('/srv'),
    refresh: vi.fn(async () => true),
    listDir: vi.fn(async (_path: string, _options?: { history?: boolean }) => true),
    moveTo: vi.fn(async (_from: string, _to: string) => {}),
  };
}

async function setup(protection: string | null = null, protocol = 'sftp') {
  let profiles = [PROFILE];
  const host = installFakeHost((cmd, args) => {
    if (cmd === 'profiles_list') return profiles;
    if (cmd === 'profile_save') {
      profiles = [args['profile'] as Profile];
      return profiles;
    }
    return null;
  });
  TestBed.configureTestingModule({
    providers: [FakeSource, TestTree, RecordingActions, { provide: FileActions, useExisting: RecordingActions }],
  });
  const remote = fakeRemote(protection, protocol);
  const tab = new TabSession('s1');
  tab.attach(remote as unknown as RemoteSession);
  const tree = TestBed.inject(TestTree);
  TestBed.tick();
  await tree.revealed();
  const scope: TreeScope = { local: false, tab, remote: remote as unknown as RemoteSession };
  return { host, tree, remote, tab, scope, actions: TestBed.inject(RecordingActions), menu: TestBed.inject(TreeMenu) };
}

function labels(items: readonly MenuItem[]): string[] {
  return items.map((item) => (item.divider ? '—' : item.label));
}

function item(items: readonly MenuItem[], label: string): MenuItem {
  const found = items.flatMap((one) => [one, ...(one.children ?? [])]).find((one) => one.label === label);
  if (!found) throw new Error(`no "${label}" in ${labels(items).join(', ')}`);
  return found;
}

function menuOf(setupDone: Awaited<ReturnType<typeof setup>>, path: string): MenuItem[] {
  const node = setupDone.tree.find(path) as TreeNode;
  return setupDone.menu.items(setupDone.tree, node, setupDone.menu.targetsOf(setupDone.tree, node), setupDone.scope);
}

describe('the tree row menu', () => {
  it.each<[string, string, string[]]>([
    [
      '/srv/app',
      'a folder',
      ['Ouvrir', 'Déplier', '—', 'Ajouter aux favoris', 'Ancrer pour la connexion', '—', 'Copier'],
    ],
    ['/srv/a.log', 'a file', ['Télécharger', '—', 'Copier']],
  ])('for %s (%s) leaves every write entry and its divider out on a read-only server', async (path, _kind, read) => {
    const writable = await setup(null);
    const writeMenu = menuOf(writable, path);
    expect(labels(writeMenu)).toEqual([...read, '—', 'Renommer…', 'Supprimer définitivement']);
    expect(item(writeMenu, 'Renommer…').hint).toBe(keyText('f2'));
    expect(item(writeMenu, 'Supprimer définitivement')).toMatchObject({
      danger: true,
      hint: keyText('mod+shift+backspace'),
    });
    TestBed.resetTestingModule();

    const readOnly = await setup('readonly');
    expect(labels(menuOf(readOnly, path))).toEqual(read);
  });

  it('offers no write entry on the root', async () => {
    const setupDone = await setup(null);
    expect(labels(menuOf(setupDone, '/'))).toEqual([
      'Ouvrir',
      'Replier',
      '—',
      'Ajouter aux favoris',
      'Ancrer pour la connexion',
      '—',
      'Copier',
    ]);
  });

  it('covers the whole selection when the row is part of it, with a header that counts the folders', async () => {
    const setupDone = await setup(null);
    const { tree, menu } = setupDone;
    tree.selectOnly('/srv/a.log');
    tree.toggleSelection('/srv/data');
    tree.toggleSelection('/srv/b.log');
    const targets = menu.targetsOf(tree, tree.find('/srv/b.log')!);
    expect(targets.map((target) => target.path)).toEqual(['/srv/data', '/srv/a.log', '/srv/b.log']);
    expect(menu.header(targets)).toEqual({
      icon: 'copy',
      title: '3 éléments sélectionnés',
      detail: 'dont 1 dossier(s)',
    });
    expect(labels(menuOf(setupDone, '/srv/b.log'))).toEqual([
      'Télécharger 2 fichiers',
      '—',
      'Copier',
      '—',
      'Supprimer 3 éléments définitivement',
    ]);
    expect(menu.header([targets[1]])).toEqual({ icon: 'file', title: 'a.log', detail: '/srv/a.log' });
  });

  it('opens for the row alone after clearing a selection it is not part of', async () => {
    const setupDone = await setup(null);
    const { tree, menu } = setupDone;
    tree.selectOnly('/srv/a.log');
    tree.toggleSelection('/srv/b.log');
    menu.open(new MouseEvent('contextmenu'), tree, tree.find('/srv/app')!, setupDone.scope);
    expect(tree.selection().size).toBe(0);
  });

  it('downloads the files among the targets into the local pane’s folder, folders left out', async () => {
    const setupDone = await setup(null);
    const { tree, actions } = setupDone;
    await tree.expand('/srv/app');
    tree.selectOnly('/srv/a.log');
    tree.toggleSelection('/srv/app/main.py');
    tree.toggleSelection('/srv/data');
    item(menuOf(setupDone, '/srv/a.log'), 'Télécharger 2 fichiers').action!();
    await expect.poll(() => actions.downloads.length).toBe(1);
    // One batch across folders, so that two files of one name never share a local path.
    expect(actions.downloads[0]).toEqual({
      sources: [
        { remotePath: '/srv/app/main.py', name: 'main.py' },
        { remotePath: '/srv/a.log', name: 'a.log' },
      ],
      localDir: '/',
    });
  });
});

describe('the tree’s deletion', () => {
  it.each<[string | null, string | null]>([
    [null, null],
    ['confirm', 'prod'],
  ])(
    'hands every target to the pane’s deletion at once (protection %s, host %s), a folder’s own content left to it',
    async (protection, host) => {
      const setupDone = await setup(protection);
      const { tree, actions, remote } = setupDone;
      await tree.expand('/srv/app');
      tree.selectOnly('/srv/app');
      tree.toggleSelection('/srv/app/main.py');
      tree.toggleSelection('/srv/a.log');
      tree.toggleSelection('/srv/b.log');
      actions.remaining = ['/srv/b.log'];

      item(menuOf(setupDone, '/srv/a.log'), 'Supprimer 3 éléments définitivement').action!();
      await expect.poll(() => tree.selection().size).toBe(1);
      expect(actions.deletes).toHaveLength(1);
      expect(actions.deletes[0].listing).toBe(remote);
      expect(actions.deletes[0].host).toBe(host);
      expect(actions.deletes[0].targets).toEqual([
        { path: '/srv/app', name: 'app', isDir: true },
        { path: '/srv/a.log', name: 'a.log', isDir: false },
        { path: '/srv/b.log', name: 'b.log', isDir: false },
      ]);
      // The tree reads the targets' folder again, and what could not go stays selected.
      expect(TestBed.inject(FakeSource).fetched.filter((path) => path === '/srv')).toHaveLength(1);
      expect([...tree.selection()]).toEqual(['/srv/b.log']);
    },
  );
});

describe('the listing inside a folder the tree deletes or renames', () => {
  it.each<[string, string, string[], string[]]>([
    ['the folder itself goes to its parent', '/srv/app', [], ['/srv']],
    ['a folder below it goes to the deleted folder’s parent', '/srv/app/deep', [], ['/srv']],
    ['nothing moves when the folder could not be deleted', '/srv/app', ['/srv/app'], []],
    ['nothing moves for a listing elsewhere', '/srv/apps', [], []],
  ])('deleting /srv/app: %s', async (_case, shown, remaining, listed) => {
    const { tree, actions, remote, scope } = await setup(null);
    remote.currentPath.set(shown);
    actions.remaining = remaining;
    await TestBed.inject(TreeActions).delete(tree, [tree.find('/srv/app')!], scope);
    expect(remote.listDir.mock.calls.map(([path]) => path)).toEqual(listed);
  });

  it.each<[string, string | null]>([
    ['/srv/app', '/srv/web'],
    ['/srv/app/deep/er', '/srv/web/deep/er'],
    ['/srv', null],
  ])('renaming /srv/app to web takes a listing at %s to %s', async (shown, listed) => {
    const { tree, remote, scope } = await setup(null);
    remote.currentPath.set(shown);
    const dialogs = TestBed.inject(DialogService);
    const done = TestBed.inject(TreeActions).rename(tree, tree.find('/srv/app')!, scope);
    await expect.poll(() => dialogs.state()?.kind).toBe('prompt');
    dialogs.settle('web');
    expect(await done).toBe(true);
    expect(remote.listDir.mock.calls.map(([path]) => path)).toEqual(listed === null ? [] : [listed]);
  });
});

describe('the tree’s rename', () => {
  it.each<[string, string | null]>([
    ['  report.log ', '/srv/report.log'],
    ['a/b', null],
    ['..', null],
    ['with\ttab', null],
    ['a.log', null],
    ['', null],
  ])('answering %j moves the entry to %s', async (answer, moved) => {
    const setupDone = await setup(null);
    const { tree, remote, scope } = setupDone;
    const dialogs = TestBed.inject(DialogService);
    tree.selectOnly('/srv/a.log');
    const done = TestBed.inject(TreeActions).rename(tree, tree.find('/srv/a.log')!, scope);
    await expect.poll(() => dialogs.state()?.title).toBe('Renommer « a.log »');
    expect(dialogs.state()).toMatchObject({ kind: 'prompt', value: 'a.log', confirmLabel: 'Renommer' });
    dialogs.settle(answer);
    expect(await done).toBe(moved !== null);
    expect(remote.moveTo.mock.calls).toEqual(moved === null ? [] : [['/srv/a.log', moved]]);
    expect(tree.selection().size).toBe(moved === null ? 1 : 0);
  });
});

describe('the folder and copy entries', () => {
  it('copies the remote path, an scp line with the port and the shared permissions on SFTP', async () => {
    const setupDone = await setup(null);
    const { tree, actions } = setupDone;
    tree.selectOnly('/srv/a.log');
    tree.toggleSelection('/srv/b.log');
    const copy = item(menuOf(setupDone, '/srv/a.log'), 'Copier');
    expect(labels(copy.children ?? [])).toEqual([
      'Les noms',
      'Les chemins',
      'Le chemin distant',
      'La commande scp',
      'Les permissions',
    ]);
    item([copy], 'Les chemins').action!();
    item([copy], 'Le chemin distant').action!();
    item([copy], 'La commande scp').action!();
    item([copy], 'Les permissions').action!();
    expect(actions.copied).toEqual([
      '/srv/a.log\n/srv/b.log',
      'root@prod:/srv/a.log\nroot@prod:/srv/b.log',
      "scp -P 2222 root@prod:'/srv/a.log' root@prod:'/srv/b.log' .",
      '644',
    ]);
  });

  it('has neither remote path nor scp line over FTP, and no permissions when the modes differ', async () => {
    const setupDone = await setup(null, 'ftp');
    const copy = item(menuOf(setupDone, '/srv/app'), 'Copier');
    expect(labels(copy.children ?? [])).toEqual(['Le nom', 'Le chemin', 'Les permissions']);
    setupDone.tree.selectOnly('/srv/app');
    setupDone.tree.toggleSelection('/srv/data');
    expect(labels(item(menuOf(setupDone, '/srv/app'), 'Copier').children ?? [])).toEqual(['Les noms', 'Les chemins']);
  });

  it('adds a favourite labelled by the folder’s name and opens the favorites panel, then offers its removal', async () => {
    const setupDone = await setup(null);
    item(menuOf(setupDone, '/srv/app'), 'Ajouter aux favoris').action!();
    const dock = TestBed.inject(DockLayout);
    await expect.poll(() => dock.openPanels().includes('favorites')).toBe(true);
    const saved = setupDone.host.callsTo('profile_save').map((call) => (call.args as { profile: Profile }).profile);
    expect(saved.map((profile) => profile.favorites)).toEqual([[{ path: '/srv/app', label: 'app', icon: 'folder' }]]);
    expect(labels(menuOf(setupDone, '/srv/app'))).toContain('Retirer des favoris');
  });

  it('sets the connection anchor on a folder, and offers to remove it there', async () => {
    const setupDone = await setup(null);
    item(menuOf(setupDone, '/srv/app'), 'Ancrer pour la connexion').action!();
    await expect.poll(() => labels(menuOf(setupDone, '/srv/app'))).toContain("Retirer l'ancre de connexion");
    expect(labels(menuOf(setupDone, '/srv/data'))).toContain('Ancrer pour la connexion');
  });

  it('has no folder entries for a connection without a profile', async () => {
    const setupDone = await setup(null);
    (setupDone.remote.profileId as ReturnType<typeof signal<string | null>>).set(null);
    expect(labels(menuOf(setupDone, '/srv/app'))).toEqual([
      'Ouvrir',
      'Déplier',
      '—',
      'Copier',
      '—',
      'Renommer…',
      'Supprimer définitivement',
    ]);
  });
});

describe('the local tree’s menu', () => {
  it('offers the preview of a file, the pane’s copy group and the write entries', async () => {
    const setupDone = await setup(null);
    const node = setupDone.tree.find('/srv/a.log')!;
    const items = setupDone.menu.items(setupDone.tree, node, [node], { local: true });
    expect(labels(items)).toEqual(['Aperçu', '—', 'Copier', '—', 'Renommer…', 'Supprimer définitivement']);
  });
});

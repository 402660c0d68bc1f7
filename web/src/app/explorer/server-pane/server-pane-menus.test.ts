import { Injector, type Provider } from '@angular/core';
import { TestBed, type ComponentFixture } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { TAB_SESSION_ID } from '../../core/session-scope';
import type { ConnectRequest } from '../../sessions/connect-request';
import type { RawEntry } from '../../sessions/directory-listing';
import { RemoteSession } from '../../sessions/remote-session';
import { TabSession } from '../../sessions/tab-session';
import { installFakeHost, type FakeHost } from '../../../testing/fake-host';
import { DialogService } from '../../core/dialogs/dialog-service';
import { RemoteTrash } from '../../sessions/remote-trash';
import { ContextMenuService } from '../../core/context-menu/context-menu.service';
import type { MenuItem } from '../../core/context-menu/menu-item';
import { FileActions } from '../actions/file-actions';
import { PermissionsState } from '../files/permissions-state';
import { keyText } from '../../core/shortcuts/shortcut-registry';
import { TransferQueue } from '../actions/transfer-queue';
import { ServerFolderMenu } from '../tree/server-folder-menu';
import { ClipboardBridge, type Clip } from '../actions/clipboard-bridge';
import { PasteRouting } from '../page/paste-routing';
import { TabSessions } from '../../sessions/tab-sessions';
import { ServerPane } from './server-pane';
import type { Protocol } from '../../sessions/connect-request';
import { remoteFsFor } from '../../sessions/sftp-fs';
import { LogTail } from '../logs/log-tail';
import { DockLayout } from '../../workbench/dock/dock-service';

const FOLDER: RawEntry[] = [
  { name: 'conf', is_dir: true, size: 4096, mode: 0o755 },
  { name: 'run.sh', is_dir: false, size: 1536, mode: 0o4755 },
  { name: 'notes.txt', is_dir: false, size: 2048 },
];

/** Stands in for the folder menu so that its entries can be seen in place. */
class FolderMenuStub {
  folderActions(): MenuItem[] {
    return [{ label: 'Ajouter aux favoris', action: () => {} }];
  }
  copyActions(_session: TabSession, entries: readonly { name: string }[]): MenuItem[] {
    return [{ label: 'Copier', children: entries.map((entry) => ({ label: entry.name, action: () => {} })) }];
  }
}

/** A folder menu with nothing to offer for this session. */
class EmptyFolderMenu {
  folderActions(): MenuItem[] {
    return [];
  }
  copyActions(): MenuItem[] {
    return [];
  }
}

interface Setup {
  fixture: ComponentFixture<ServerPane>;
  remote: RemoteSession;
  element: HTMLElement;
  host: FakeHost;
}

async function paneOn(
  request: Partial<ConnectRequest>,
  folderMenu: new () => object = FolderMenuStub,
  clip: Clip | null = null,
  extra: Provider[] = [],
): Promise<Setup> {
  const host = installFakeHost((cmd, args) => {
    if (cmd === 'clip_get') return clip;
    if (cmd === 'sftp_active_connections') return [];
    if (cmd === 'sftp_connect') return 'u@h:22#1';
    if (cmd === 'ftp_connect') return 'ftp://u@h:21#1';
    if (cmd.endsWith('_list_dir')) return args['path'] === '/srv' ? FOLDER : [];
    if (cmd === 'sftp_trash')
      return { path: `/srv/.velmar-trash/1-${String(args['path']).slice(5)}`, origin: args['path'] };
    return null;
  });
  TestBed.configureTestingModule({
    providers: [
      RemoteSession,
      PermissionsState,
      TransferQueue,
      { provide: TAB_SESSION_ID, useValue: 's1' },
      { provide: ServerFolderMenu, useClass: folderMenu },
      ...(clip === null ? [] : [ClipboardBridge]),
      ...extra,
    ],
  });
  const remote = TestBed.inject(RemoteSession);
  await remote.connect({ host: 'h', port: 22, user: 'u', password: 'pw', anchor: '/srv', ...request });
  const tab = new TabSession('s1');
  tab.attach(remote, TestBed.inject(Injector));
  const fixture = TestBed.createComponent(ServerPane);
  fixture.componentRef.setInput('session', tab);
  if (clip !== null) await expect.poll(() => tab.service(ClipboardBridge)?.clipped()).toEqual(clip);
  await fixture.whenStable();
  return { fixture, remote, element: fixture.nativeElement as HTMLElement, host };
}

function rightClick(target: Element): void {
  target.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
}

function menuFor(element: HTMLElement, name: string | null): { labels: string[]; items: readonly MenuItem[] } {
  rightClick(
    name === null
      ? element.querySelector('[data-testid="server-list"]')!
      : element.querySelector(`[data-entry="${name}"]`)!,
  );
  const items = TestBed.inject(ContextMenuService).state()!.items;
  return { items, labels: items.map((item) => (item.divider ? '—' : item.label)) };
}

const find = (items: readonly MenuItem[], label: string) => items.find((item) => item.label === label);

afterEach(() => sessionStorage.clear());

describe('server pane menus', () => {
  it('a read-only session offers no write entry, and no divider is left dangling', async () => {
    const { element } = await paneOn({ protection: 'readonly' });
    expect(menuFor(element, 'run.sh').labels).toEqual([
      'Télécharger',
      'Télécharger vers…',
      '—',
      'Permissions…',
      '—',
      'Copier',
      '—',
      'Actualiser',
      'Afficher les fichiers cachés',
    ]);
    expect(menuFor(element, 'conf').labels).toEqual([
      'Ouvrir',
      'Ajouter aux favoris',
      '—',
      'Permissions…',
      '—',
      'Copier',
      '—',
      'Actualiser',
      'Afficher les fichiers cachés',
    ]);
    expect(menuFor(element, null).labels).toEqual([
      'Ajouter aux favoris',
      '—',
      'Copier le chemin courant',
      '—',
      'Actualiser',
      'Afficher les fichiers cachés',
    ]);
  });

  it('folds away the separators of entries that are empty', async () => {
    const { element } = await paneOn({ protection: 'readonly' }, EmptyFolderMenu);
    expect(menuFor(element, 'run.sh').labels).toEqual([
      'Télécharger',
      'Télécharger vers…',
      '—',
      'Permissions…',
      '—',
      'Actualiser',
      'Afficher les fichiers cachés',
    ]);
    expect(menuFor(element, null).labels).toEqual([
      'Copier le chemin courant',
      '—',
      'Actualiser',
      'Afficher les fichiers cachés',
    ]);
  });

  it('an FTP session has no "Fichier…" and no permissions; a writable one renames and deletes', async () => {
    const { element } = await paneOn({ protocol: 'ftp' });
    const { labels, items } = menuFor(element, 'notes.txt');
    expect(labels).toEqual([
      'Télécharger',
      'Télécharger vers…',
      '—',
      'Copier',
      '—',
      'Renommer…',
      'Supprimer définitivement',
      '—',
      'Nouveau',
      'Actualiser',
      'Afficher les fichiers cachés',
    ]);
    expect(find(items, 'Nouveau')!.children!.map((child) => child.label)).toEqual(['Dossier…']);
  });

  it('an SFTP session offers a new file, with the key hints, and a header with size and mode', async () => {
    const { element } = await paneOn({});
    const { items } = menuFor(element, 'run.sh');
    expect(find(items, 'Nouveau')!.children!.map((child) => [child.label, child.hint ?? null])).toEqual([
      ['Dossier…', keyText('mod+shift+n')],
      ['Fichier…', null],
    ]);
    expect(find(items, 'Renommer…')!.hint).toBe('F2');
    expect(find(items, 'Supprimer définitivement')).toMatchObject({
      danger: true,
      hint: keyText('mod+shift+backspace'),
    });
    expect(find(items, 'Actualiser')!.hint).toBe(keyText('mod+r'));
    expect(TestBed.inject(ContextMenuService).state()!.header).toEqual({
      icon: 'file',
      title: 'run.sh',
      detail: '1.5 Ko · 4755',
    });
  });

  it('acts on the entry: permissions open the tab’s dialog, deletion asks the host on a "confirm" server', async () => {
    const { remote, element } = await paneOn({ protection: 'confirm' });
    const remove = vi.spyOn(TestBed.inject(FileActions), 'deleteEntry');
    const { items } = menuFor(element, 'run.sh');
    expect(remote.selection()).toEqual(new Set(['run.sh']));

    find(items, 'Permissions…')!.action!();
    expect(TestBed.inject(PermissionsState).state()).toMatchObject({ path: '/srv/run.sh', entry: { mode: 0o4755 } });
    find(items, 'Supprimer définitivement')!.action!();
    expect(remove).toHaveBeenCalledWith(remote, expect.objectContaining({ name: 'run.sh' }), 'h', '/srv/run.sh');
  });

  it('a right click inside a selection of several shows the selection menu', async () => {
    const { fixture, remote, element } = await paneOn({});
    remote.selectNames(['conf', 'run.sh', 'notes.txt']);
    await fixture.whenStable();
    const { labels } = menuFor(element, 'notes.txt');
    expect(labels).toEqual([
      'Télécharger 2 fichiers',
      'Télécharger la sélection vers…',
      'Copier',
      '—',
      'Supprimer 3 éléments définitivement',
      '—',
      'Nouveau',
      'Actualiser',
      'Afficher les fichiers cachés',
    ]);
    expect(TestBed.inject(ContextMenuService).state()!.header).toMatchObject({
      title: '3 éléments sélectionnés',
      detail: 'dont 1 dossier(s)',
    });
    expect(remote.selectionCount()).toBe(3);

    remote.selectNames(['notes.txt']);
    menuFor(element, 'run.sh');
    expect(remote.selection()).toEqual(new Set(['run.sh']));
  });

  it('the hidden-files entry follows the setting and toggles it', async () => {
    const { element } = await paneOn({});
    find(menuFor(element, null).items, 'Afficher les fichiers cachés')!.action!();
    expect(find(menuFor(element, null).items, 'Masquer les fichiers cachés')).toBeDefined();
  });
});

describe('server pane clipboard entries', () => {
  const serverClip = (mode: 'copy' | 'cut'): Clip => ({
    mode,
    connectionId: 'v@k:22#4',
    host: 'k',
    fromDir: '/data',
    entries: [
      { name: 'x', isDir: false },
      { name: 'y', isDir: false },
    ],
  });
  const localClip: Clip = {
    mode: 'copy',
    connectionId: 'disk://local',
    host: 'Cet ordinateur',
    fromDir: '/tmp',
    entries: [{ name: 'a.txt', isDir: false }],
  };

  /** A settled tab of the window whose session only answers what the menu reads. */
  function otherTab(remote: Partial<Record<keyof RemoteSession, unknown>>, receiveDrop = vi.fn()) {
    const tab = TestBed.inject(TabSessions).create();
    const session = {
      settled: () => true,
      restoring: () => false,
      protocol: () => 'sftp',
      protection: () => null,
      profileId: () => null,
      connectionId: () => 'w@m:22#7',
      host: () => 'm',
      currentPath: () => '/home/w',
      ...Object.fromEntries(Object.entries(remote).map(([key, value]) => [key, () => value])),
      can: remoteFsFor((remote.protocol as Protocol | undefined) ?? 'sftp').can,
    } as unknown as RemoteSession;
    tab.attach(session, Injector.create({ providers: [{ provide: ClipboardBridge, useValue: { receiveDrop } }] }));
    return receiveDrop;
  }

  it('offers copy and cut, the paste entry and "Envoyer vers" in the order of the entry menu', async () => {
    const { element } = await paneOn({}, FolderMenuStub, serverClip('cut'));
    otherTab({});
    expect(menuFor(element, 'run.sh').labels).toEqual([
      'Télécharger',
      'Télécharger vers…',
      '—',
      'Copier',
      'Couper',
      'Déplacer ici (2)',
      'Permissions…',
      '—',
      'Envoyer vers',
      'Copier',
      '—',
      'Renommer…',
      'Supprimer définitivement',
      '—',
      'Nouveau',
      'Actualiser',
      'Afficher les fichiers cachés',
    ]);
  });

  it('counts a selection, and a read-only server may copy but neither cut nor paste', async () => {
    const writable = await paneOn({}, FolderMenuStub, serverClip('copy'));
    writable.remote.selectNames(['conf', 'run.sh', 'notes.txt']);
    await writable.fixture.whenStable();
    const labels = menuFor(writable.element, 'notes.txt').labels;
    expect(labels.slice(2, 5)).toEqual(['Copier (3)', 'Couper (3)', 'Coller ici (2)']);

    TestBed.resetTestingModule();
    const readOnly = await paneOn({ protection: 'readonly' }, FolderMenuStub, serverClip('copy'));
    const { labels: limited } = menuFor(readOnly.element, 'run.sh');
    expect(limited).toContain('Copier');
    expect(limited).not.toContain('Couper');
    expect(limited.some((label) => label.startsWith('Coller'))).toBe(false);
    expect(menuFor(readOnly.element, null).labels[0]).toBe('Ajouter aux favoris');
  });

  it('puts the entries in the tab’s clipboard and pastes into the current folder from the area menu', async () => {
    const { element, remote } = await paneOn({}, FolderMenuStub, serverClip('copy'));
    const clipboard = TestBed.inject(ClipboardBridge);
    const paste = vi.spyOn(clipboard, 'pasteHere').mockResolvedValue(2);
    const { items, labels } = menuFor(element, null);
    expect(labels.slice(0, 2)).toEqual(['Coller ici (2)', '—']);
    items[0].action!();
    expect(paste).toHaveBeenCalledTimes(1);

    const cut = vi.spyOn(clipboard, 'cut');
    find(menuFor(element, 'notes.txt').items, 'Couper')!.action!();
    expect(cut).toHaveBeenCalledWith([expect.objectContaining({ name: 'notes.txt' })], '/srv');
    expect(remote.selection()).toEqual(new Set(['notes.txt']));
  });

  it('a local clip is uploaded here, on SFTP and FTP alike; a server clip has no paste entry on FTP', async () => {
    const sftp = await paneOn({}, FolderMenuStub, localClip);
    const upload = vi.spyOn(TestBed.inject(PasteRouting), 'uploadClip').mockResolvedValue();
    const sendHere = menuFor(sftp.element, null).items[0];
    expect(sendHere.label).toBe('Envoyer ici (1)');
    sendHere.action!();
    expect(upload).toHaveBeenCalledWith(sftp.remote, localClip);

    TestBed.resetTestingModule();
    const ftp = await paneOn({ protocol: 'ftp' }, FolderMenuStub, localClip);
    expect(menuFor(ftp.element, null).labels[0]).toBe('Envoyer ici (1)');

    TestBed.resetTestingModule();
    const ftpServerClip = await paneOn({ protocol: 'ftp' }, FolderMenuStub, serverClip('copy'));
    const { labels } = menuFor(ftpServerClip.element, 'notes.txt');
    expect(labels.some((label) => /^(Coller|Déplacer|Envoyer)/.test(label))).toBe(false);
  });

  it('dims the rows held cut from this connection and folder, and Escape in the list empties the clipboard', async () => {
    const cut: Clip = {
      ...serverClip('cut'),
      connectionId: 'u@h:22#1',
      fromDir: '/srv',
      entries: [{ name: 'run.sh', isDir: false }],
    };
    const { element, fixture } = await paneOn({}, FolderMenuStub, cut);
    const dimmed = () => [...element.querySelectorAll('.row.cut')].map((row) => row.getAttribute('data-entry'));
    expect(dimmed()).toEqual(['run.sh']);
    element
      .querySelector('[data-testid="server-list"]')!
      .dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    expect(TestBed.inject(ClipboardBridge).hasContent()).toBe(false);
    await fixture.whenStable();
    expect(dimmed()).toEqual([]);
  });

  it('"Envoyer vers" lists the other settled, writable SFTP tabs and drops a copy into their folder', async () => {
    const { element } = await paneOn({}, FolderMenuStub, serverClip('copy'));
    const receive = otherTab({ host: 'm', currentPath: '/home/w' });
    otherTab({ host: 'ro', protection: 'readonly' });
    otherTab({ host: 'ftp', protocol: 'ftp' });
    otherTab({ host: 'late', settled: false });
    const sendTo = find(menuFor(element, 'run.sh').items, 'Envoyer vers')!;
    expect(sendTo.children!.map((child) => [child.label, child.title])).toEqual([['m', '/home/w']]);
    sendTo.children![0].action!();
    expect(receive).toHaveBeenCalledWith(
      { connectionId: 'u@h:22#1', host: 'h', fromDir: '/srv', copy: true, entries: [{ name: 'run.sh', isDir: false }] },
      '/home/w',
    );
  });

  it('acts on the folder the menu opened in, even when another folder lands while it is open', async () => {
    const { element, remote, host } = await paneOn({}, FolderMenuStub, null, [RemoteTrash]);
    const dialogs = TestBed.inject(DialogService);
    const items = menuFor(element, 'notes.txt').items;
    expect(await remote.openDir('conf')).toBe(true);

    const rename = find(items, 'Renommer…')!.action!;
    rename();
    await expect.poll(() => dialogs.state()).not.toBeNull();
    dialogs.settle('n.txt');
    await expect.poll(() => host.callsTo('sftp_rename').length).toBe(1);
    expect(host.callsTo('sftp_rename')[0].args).toMatchObject({ from: '/srv/notes.txt', to: '/srv/n.txt' });

    find(items, 'Supprimer définitivement')!.action!();
    await expect.poll(() => dialogs.state()).not.toBeNull();
    dialogs.settle(true);
    await expect.poll(() => host.callsTo('sftp_remove').length).toBe(1);
    expect(host.callsTo('sftp_remove')[0].args).toMatchObject({ path: '/srv/notes.txt' });

    find(items, 'Mettre à la corbeille')!.action!();
    await expect.poll(() => host.callsTo('sftp_trash').length).toBe(1);
    expect(host.callsTo('sftp_trash')[0].args).toMatchObject({ path: '/srv/notes.txt' });
    expect(remote.currentPath()).toBe('/srv/conf');
  });

  it('offers no change to an entry while a folder is loading', async () => {
    const { element, remote } = await paneOn({}, FolderMenuStub, null, [RemoteTrash]);
    const refreshing = remote.refresh();
    const { items } = menuFor(element, 'notes.txt');
    for (const label of ['Renommer…', 'Mettre à la corbeille', 'Supprimer définitivement']) {
      expect(find(items, label)?.disabled).toBe(true);
    }
    await refreshing;
    const { items: after } = menuFor(element, 'notes.txt');
    expect(find(after, 'Supprimer définitivement')?.disabled).toBe(false);
  });

  it('"Suivre en direct" follows a file of an SFTP session in the logs panel; folders and FTP have none', async () => {
    const { element, host } = await paneOn({}, FolderMenuStub, null, [LogTail]);
    expect(menuFor(element, 'conf').labels).not.toContain('Suivre en direct');
    const { labels, items } = menuFor(element, 'notes.txt');
    expect(labels.slice(0, 3)).toEqual(['Télécharger', 'Télécharger vers…', 'Suivre en direct']);
    find(items, 'Suivre en direct')!.action!();
    await expect
      .poll(() => host.callsTo('tail_open').map((call) => call.args))
      .toEqual([{ connectionId: 'u@h:22#1', path: '/srv/notes.txt', lines: 200 }]);
    expect(TestBed.inject(DockLayout).openPanels()).toContain('logs');
    TestBed.resetTestingModule();

    const ftp = await paneOn({ protocol: 'ftp' }, FolderMenuStub, null, [LogTail]);
    expect(menuFor(ftp.element, 'notes.txt').labels).not.toContain('Suivre en direct');
  });
});

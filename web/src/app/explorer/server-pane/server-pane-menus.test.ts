import { Injector } from '@angular/core';
import { TestBed, type ComponentFixture } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { TAB_SESSION_ID } from '../../core/session-scope';
import type { ConnectRequest } from '../../sessions/connect-request';
import type { RawEntry } from '../../sessions/directory-listing';
import { RemoteSession } from '../../sessions/remote-session';
import { TabSession } from '../../sessions/tab-session';
import { installFakeHost } from '../../../testing/fake-host';
import { ContextMenuService } from '../context-menu/context-menu.service';
import type { MenuItem } from '../context-menu/menu-item';
import { FileActions } from '../files/file-actions';
import { PermissionsState } from '../files/permissions-state';
import { keyText } from '../shortcuts/shortcut-registry';
import { TransferQueue } from '../transfers/transfer-queue';
import { ServerFolderMenu } from '../tree/server-folder-menu';
import { ServerPane } from './server-pane';
import { tidyDividers } from './server-pane-menus';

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
}

async function paneOn(request: Partial<ConnectRequest>, folderMenu: new () => object = FolderMenuStub): Promise<Setup> {
  installFakeHost((cmd, args) => {
    if (cmd === 'sftp_active_connections') return [];
    if (cmd === 'sftp_connect') return 'u@h:22#1';
    if (cmd === 'ftp_connect') return 'ftp://u@h:21#1';
    if (cmd.endsWith('_list_dir')) return args['path'] === '/srv' ? FOLDER : [];
    return null;
  });
  TestBed.configureTestingModule({
    providers: [
      RemoteSession,
      PermissionsState,
      TransferQueue,
      { provide: TAB_SESSION_ID, useValue: 's1' },
      { provide: ServerFolderMenu, useClass: folderMenu },
    ],
  });
  const remote = TestBed.inject(RemoteSession);
  await remote.connect({ host: 'h', port: 22, user: 'u', password: 'pw', anchor: '/srv', ...request });
  const tab = new TabSession('s1');
  tab.attach(remote, TestBed.inject(Injector));
  const fixture = TestBed.createComponent(ServerPane);
  fixture.componentRef.setInput('session', tab);
  await fixture.whenStable();
  return { fixture, remote, element: fixture.nativeElement as HTMLElement };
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
    expect(remove).toHaveBeenCalledWith(remote, expect.objectContaining({ name: 'run.sh' }), 'h');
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

describe('tidyDividers', () => {
  it('drops separators at either end and next to another', () => {
    const divider: MenuItem = { label: '', divider: true };
    const item = (label: string): MenuItem => ({ label });
    const tidy = tidyDividers([divider, item('a'), divider, divider, item('b'), divider]);
    expect(tidy.map((entry) => (entry.divider ? '—' : entry.label))).toEqual(['a', '—', 'b']);
  });
});

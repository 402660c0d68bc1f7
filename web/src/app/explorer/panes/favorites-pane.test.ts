import { signal } from '@angular/core';
import { TestBed, type ComponentFixture } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DialogService } from '../../core/dialogs/dialog-service';
import { ToastCenter } from '../../core/toasts/toast-center';
import type { Favorite, Profile } from '../../sessions/profile';
import { ProfileStore } from '../../sessions/profile-store';
import type { RemoteSession } from '../../sessions/remote-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { installFakeHost, type FakeHost } from '../../../testing/fake-host';
import { ContextMenuService } from '../../core/context-menu/context-menu.service';
import { FavoriteEditor } from './favorite-editor';
import { FavoritesPane, favoriteLabelOf } from './favorites-pane';
import { waitForState } from '../../../testing/wait-for-state';

const PROFILE_ID = 'deploy@web.example:22';
const WWW: Favorite = { path: '/var/www', label: 'www', icon: 'server' };
const LOGS: Favorite = { path: '/var/log', label: 'logs' };

function profile(favorites: Favorite[]): Profile {
  return {
    id: PROFILE_ID,
    name: 'web',
    host: 'web.example',
    port: 22,
    user: 'deploy',
    keyPath: null,
    hasSecret: false,
    favorites,
  };
}

interface RemoteState {
  settled?: boolean;
  profileId?: string | null;
  path?: string;
}

/** The part of a tab's remote session the pane reads. */
function fakeRemote({ settled = true, profileId = PROFILE_ID, path = '/var/www' }: RemoteState = {}) {
  return {
    settled: signal(settled),
    profileId: signal(profileId),
    currentPath: signal(path),
    connectionId: signal('deploy@web.example:22#1'),
    listDir: vi.fn((_path: string) => Promise.resolve(true)),
  };
}

type FakeRemote = ReturnType<typeof fakeRemote>;

interface Setup {
  fixture: ComponentFixture<FavoritesPane>;
  host: FakeHost;
  saved: () => Favorite[][];
}

/** A window whose focused tab runs `remote`, over a back end holding one profile. */
async function open(remote: FakeRemote, favorites: Favorite[] = [WWW, LOGS]): Promise<Setup> {
  let list = [profile(favorites)];
  const host = installFakeHost((cmd, args) => {
    if (cmd === 'profiles_list') return list;
    if (cmd === 'profile_save') {
      list = [args['profile'] as Profile];
      return list;
    }
    return null;
  });
  await TestBed.inject(ProfileStore).load();
  TestBed.inject(TabSessions)
    .ensure()
    .attach(remote as unknown as RemoteSession);
  const fixture = TestBed.createComponent(FavoritesPane);
  await fixture.whenStable();
  const saved = () =>
    host.callsTo('profile_save').map((call) => (call.args as { profile: Profile }).profile.favorites!);
  return { fixture, host, saved };
}

describe('app-favorites-pane', () => {
  let current: Setup | null = null;
  afterEach(() => current?.fixture.destroy());

  const element = () => current!.fixture.nativeElement as HTMLElement;
  const byTestId = (id: string) => element().querySelector<HTMLButtonElement>(`[data-testid="${id}"]`);
  const items = () => [...element().querySelectorAll<HTMLElement>('[data-testid="favorite-item"]')];

  it.each<[string, RemoteState, Favorite[], string, string]>([
    ['not connected', { settled: false }, [WWW], 'favorites-offline', 'Connecte-toi pour retrouver tes raccourcis.'],
    [
      'connected without a profile',
      { profileId: null },
      [WWW],
      'favorites-no-profile',
      "Cette connexion n'a pas de profil : les favoris se rangent dans un profil, enregistre-la pour en garder.",
    ],
    [
      'a profile without favourites',
      {},
      [],
      'favorites-empty',
      "Aucun favori. « Ajouter ce dossier » garde l'endroit où tu es, le crayon permet de le renommer.",
    ],
  ])('%s: says so', async (_case, state, favorites, testId, text) => {
    current = await open(fakeRemote(state), favorites);
    expect(byTestId(testId)?.textContent?.trim()).toBe(text);
    expect(items()).toHaveLength(0);
  });

  it('lists the favourites in their stored order with icon, label and path', async () => {
    current = await open(fakeRemote({ path: '/tmp' }));
    expect(items().map((item) => item.getAttribute('title'))).toEqual(['/var/www', '/var/log']);
    expect(items().map((item) => item.querySelector('app-icon')?.getAttribute('data-icon'))).toEqual([
      'server',
      'folder',
    ]);
    expect(items()[0].textContent).toContain('www');
    const pencil = byTestId('favorite-edit')!;
    expect(pencil.getAttribute('title')).toBe('Modifier');
    expect(pencil.getAttribute('aria-label')).toBe('Modifier ce favori');
    expect(byTestId('favorites-add')?.disabled).toBe(false);
    expect(byTestId('favorites-add')?.getAttribute('title')).toBe('Ajouter le dossier affiché');
  });

  it('adds the root as "/", tells so, and then refuses to add it again', async () => {
    current = await open(fakeRemote({ path: '/' }), [WWW]);
    const add = byTestId('favorites-add')!;
    add.click();
    add.click();
    await waitForState(() => expect(current!.saved()).toHaveLength(1));
    expect(current.saved()[0]).toEqual([WWW, { path: '/', label: '/', icon: 'folder' }]);
    await current.fixture.whenStable();
    const toast = TestBed.inject(ToastCenter).toasts().at(-1);
    expect(toast).toMatchObject({ kind: 'success', message: '« / » ajouté aux favoris', detail: '/' });
    expect(add.disabled).toBe(true);
    expect(add.getAttribute('title')).toBe('Ce dossier est déjà dans tes favoris');
  });

  it('shows the store’s failure when the favourite could not be saved', async () => {
    current = await open(fakeRemote({ path: '/srv' }));
    installFakeHost((cmd) => {
      if (cmd === 'profile_save') throw 'Ouverture du store impossible : disque plein';
      return [profile([WWW, LOGS])];
    });
    byTestId('favorites-add')!.click();
    await waitForState(() =>
      expect(TestBed.inject(ToastCenter).toasts().at(-1)).toMatchObject({
        kind: 'error',
        message: 'Les favoris n’ont pas pu être enregistrés',
        detail: 'Ouverture du store impossible : disque plein',
      }),
    );
  });

  it.each([
    ['/var/www', 'www'],
    ['/var/www/', 'www'],
    ['/', '/'],
  ])('labels %s as %s', (path, label) => {
    expect(favoriteLabelOf(path)).toBe(label);
  });

  it('lists a clicked favourite in the focused tab, not in another', async () => {
    const first = fakeRemote();
    current = await open(first);
    const second = fakeRemote({ path: '/home/deploy' });
    TestBed.inject(TabSessions)
      .create()
      .attach(second as unknown as RemoteSession);
    await current.fixture.whenStable();
    items()[1].click();
    expect(second.listDir).toHaveBeenCalledWith('/var/log');
    expect(first.listDir).not.toHaveBeenCalled();
  });

  it('offers go, edit and remove on a right-click; removing asks nothing', async () => {
    const remote = fakeRemote({ path: '/tmp' });
    current = await open(remote);
    const menu = TestBed.inject(ContextMenuService);
    const editor = TestBed.inject(FavoriteEditor);
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 5, clientY: 6 });
    items()[0].dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    const entries = menu.state()!.items;
    expect(entries.map((item) => [item.label, item.icon, item.danger === true])).toEqual([
      ['Aller à ce dossier', 'corner-up-right', false],
      ['Modifier…', 'pencil', false],
      ['Retirer des favoris', 'trash-2', true],
    ]);

    entries[0].action!();
    expect(remote.listDir).toHaveBeenCalledWith('/var/www');
    entries[1].action!();
    expect(editor.state()).toEqual({ profileId: PROFILE_ID, favorite: WWW });
    editor.close();

    entries[2].action!();
    expect(TestBed.inject(DialogService).state()).toBeNull();
    await waitForState(() => expect(current!.saved()).toEqual([[LOGS]]));
    await current.fixture.whenStable();
    expect(items().map((item) => item.getAttribute('title'))).toEqual(['/var/log']);
  });

  it('opens the favourite dialog from the pencil', async () => {
    current = await open(fakeRemote());
    element().querySelectorAll<HTMLElement>('[data-testid="favorite-edit"]')[1].click();
    expect(TestBed.inject(FavoriteEditor).state()).toEqual({ profileId: PROFILE_ID, favorite: LOGS });
  });
});

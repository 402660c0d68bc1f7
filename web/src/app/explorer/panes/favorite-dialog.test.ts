import { signal } from '@angular/core';
import { TestBed, type ComponentFixture } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DialogService } from '../../core/dialogs/dialog-service';
import type { Favorite, Profile } from '../../sessions/profile';
import { ProfileStore } from '../../sessions/profile-store';
import { installFakeHost, type FakeHost } from '../../../testing/fake-host';
import { FavoriteDialog } from './favorite-dialog';
import { FavoriteEditor } from './favorite-editor';
import { IconCatalogue } from '../../core/controls/icon-catalogue';
import { MAX_ICON_MATCHES, iconMatches } from '../../core/controls/icon-search';
import { waitForState } from '../../../testing/wait-for-state';

const PROFILE_ID = 'deploy@web.example:22';
const WWW: Favorite = { path: '/var/www', label: 'www', icon: 'server' };
const LOGS: Favorite = { path: '/var/log', label: 'logs' };

/** The catalogue without the icon set: the test decides when it arrives. */
class FakeCatalogue {
  readonly names = signal<readonly string[] | null>(null);
  readonly load = vi.fn(() => Promise.resolve());
}

describe('app-favorite-dialog', () => {
  let fixture: ComponentFixture<FavoriteDialog>;
  let host: FakeHost;
  let editor: FavoriteEditor;
  let catalogue: FakeCatalogue;
  let failSave: boolean;

  beforeEach(async () => {
    failSave = false;
    let list: Profile[] = [
      {
        id: PROFILE_ID,
        name: 'web',
        host: 'web.example',
        port: 22,
        user: 'deploy',
        keyPath: null,
        hasSecret: false,
        favorites: [WWW, LOGS],
      },
    ];
    host = installFakeHost((cmd, args) => {
      if (cmd === 'profiles_list') return list;
      if (cmd === 'profile_save') {
        if (failSave) throw 'Ouverture du store impossible : disque plein';
        list = [args['profile'] as Profile];
        return list;
      }
      return null;
    });
    catalogue = new FakeCatalogue();
    TestBed.configureTestingModule({ providers: [{ provide: IconCatalogue, useValue: catalogue }] });
    await TestBed.inject(ProfileStore).load();
    editor = TestBed.inject(FavoriteEditor);
    fixture = TestBed.createComponent(FavoriteDialog);
    editor.open(PROFILE_ID, WWW);
    await fixture.whenStable();
  });

  afterEach(() => fixture.destroy());

  const element = () => fixture.nativeElement as HTMLElement;
  const byTestId = (id: string) => element().querySelector<HTMLElement>(`[data-testid="${id}"]`);
  const field = (id: string) => byTestId(id)!.querySelector('input')!;
  const saveButton = () => byTestId('favorite-save')!.querySelector('button')!;
  const iconNames = () =>
    [...element().querySelectorAll('[data-testid="favorite-icon"]')].map((icon) => icon.getAttribute('data-icon-name'));
  const saved = () => host.callsTo('profile_save').map((call) => (call.args as { profile: Profile }).profile.favorites);

  async function type(id: string, text: string): Promise<void> {
    const input = field(id);
    input.value = text;
    input.dispatchEvent(new Event('input'));
    await fixture.whenStable();
  }

  it('opens on the favourite’s values and saves only a valid change', async () => {
    expect(field('favorite-label').value).toBe('www');
    expect(field('favorite-path').value).toBe('/var/www');
    expect(element().querySelector('[data-icon-name="server"]')?.getAttribute('aria-pressed')).toBe('true');
    expect(saveButton().disabled).toBe(true);

    for (const [id, text, enabled] of [
      ['favorite-label', '  www  ', false],
      ['favorite-label', '   ', false],
      ['favorite-label', 'Site', true],
      ['favorite-path', 'srv/site', false],
      ['favorite-path', ' /srv/site ', true],
    ] as const) {
      await type(id, text);
      expect(saveButton().disabled, `${id} = "${text}"`).toBe(!enabled);
    }

    saveButton().click();
    await waitForState(() => expect(editor.state()).toBeNull());
    expect(saved()).toEqual([[{ path: '/srv/site', label: 'Site', icon: 'server' }, LOGS]]);
  });

  it('counts a new icon as a change, and a favourite without icon as the folder', async () => {
    element().querySelector<HTMLElement>('[data-icon-name="lock"]')!.click();
    await fixture.whenStable();
    expect(saveButton().disabled).toBe(false);

    editor.open(PROFILE_ID, LOGS);
    await fixture.whenStable();
    expect(element().querySelector('[data-icon-name="folder"]')?.getAttribute('aria-pressed')).toBe('true');
    expect(saveButton().disabled).toBe(true);
  });

  it('applies on Enter in a field', async () => {
    await type('favorite-label', 'Site');
    field('favorite-label').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    await waitForState(() => expect(saved()).toHaveLength(1));
  });

  it('refuses a path another favourite already has, and keeps a failed save open with its reason', async () => {
    await type('favorite-path', '/var/log');
    saveButton().click();
    await fixture.whenStable();
    expect(byTestId('favorite-error')?.textContent).toBe('Un autre favori mène déjà à ce dossier.');
    expect(saved()).toEqual([]);

    failSave = true;
    await type('favorite-path', '/srv');
    saveButton().click();
    await waitForState(() =>
      expect(byTestId('favorite-error')?.textContent).toBe('Ouverture du store impossible : disque plein'),
    );
    expect(editor.state()).not.toBeNull();
  });

  it('asks before removing, and removes only when confirmed', async () => {
    const dialogs = TestBed.inject(DialogService);
    const remove = () => byTestId('favorite-remove')!.querySelector('button')!.click();

    remove();
    expect(dialogs.state()).toMatchObject({
      kind: 'confirm',
      title: 'Retirer « www » ?',
      message: 'Le dossier reste sur le serveur, seul le raccourci disparaît.',
      confirmLabel: 'Retirer',
      danger: true,
    });
    dialogs.settle(false);
    await fixture.whenStable();
    expect(saved()).toEqual([]);
    expect(editor.state()).not.toBeNull();

    remove();
    dialogs.settle(true);
    await waitForState(() => expect(editor.state()).toBeNull());
    expect(saved()).toEqual([[LOGS]]);
  });

  it('searches its twelve icons until the catalogue is there, then the catalogue', async () => {
    expect(iconNames()).toHaveLength(12);
    await type('favorite-icon-search', ' LO ');
    expect(catalogue.load).toHaveBeenCalledOnce();
    expect(iconNames()).toEqual(['logs', 'lock']);

    catalogue.names.set(['folder-lock', 'clock', 'cloud']);
    await fixture.whenStable();
    expect(iconNames()).toEqual(['folder-lock', 'clock', 'cloud']);

    await type('favorite-icon-search', 'zzz');
    expect(iconNames()).toEqual([]);
    expect(byTestId('favorite-no-icon')?.textContent).toBe('Aucune icône ne porte ce nom.');
  });
});

describe('iconMatches', () => {
  it('keeps at most 48 catalogue names, in catalogue order', () => {
    const catalogue = Array.from({ length: 60 }, (_, i) => `icon-${i}`);
    const found = iconMatches('icon', [], catalogue);
    expect(found).toHaveLength(MAX_ICON_MATCHES);
    expect(found[47]).toBe('icon-47');
    expect(iconMatches('   ', ['folder'], catalogue)).toEqual(['folder']);
  });
});

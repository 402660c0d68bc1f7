import { describe, expect, it } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { portAfterProtocolChange, type Profile } from './profile';
import { recordFrom, saveProfileForm, type ProfileForm } from './profile-edit';
import { ProfileStore } from './profile-store';
import { ToastCenter } from '../core/toasts/toast-center';
import { installFakeHost, type FakeHost } from '../../testing/fake-host';

const ORIGINAL: Profile = {
  id: 'deploy@old.example:22',
  name: 'prod',
  host: 'old.example',
  port: 22,
  user: 'deploy',
  keyPath: null,
  hasSecret: true,
  protocol: 'sftp',
  authMethod: 'password',
  favorites: [{ path: '/var/www', label: 'www' }],
};

const FORM: ProfileForm = {
  name: ' prod ',
  protocol: 'sftp',
  host: ' new.example ',
  user: 'deploy',
  port: '22',
  authMethod: 'password',
  keyPath: '',
  secret: '',
  environment: 'prod',
  protection: null,
  icon: null,
  logo: null,
};

/** A back end holding a list of profiles; `failDelete` makes profile_delete fail. */
function backEnd(failDelete: boolean): { host: FakeHost; store: ProfileStore; list: Profile[] } {
  const list: Profile[] = [ORIGINAL];
  const host = installFakeHost((cmd, args) => {
    if (cmd === 'profiles_list') return list;
    if (cmd === 'profile_save') {
      const profile = args['profile'] as Profile;
      const at = list.findIndex((known) => known.id === profile.id);
      if (at >= 0) list.splice(at, 1, profile);
      else list.push(profile);
      return list;
    }
    if (cmd === 'profile_delete') {
      if (failDelete) throw 'Accès au trousseau impossible : verrouillé';
      list.splice(
        list.findIndex((known) => known.id === args['id']),
        1,
      );
      return list;
    }
    return null;
  });
  return { host, store: TestBed.inject(ProfileStore), list };
}

describe('saveProfileForm', () => {
  it('moves an edited host to the new id with the secret, then deletes the old record', async () => {
    const { host, store, list } = backEnd(false);
    expect(await saveProfileForm(store, FORM, ORIGINAL)).toBe(true);
    expect(host.callsTo('profile_save')[0].args).toMatchObject({
      secret: null,
      migrateSecretFrom: 'deploy@old.example:22',
      profile: { id: 'deploy@new.example:22', name: 'prod', host: 'new.example', favorites: ORIGINAL.favorites },
    });
    expect(host.callsTo('profile_delete')[0].args).toEqual({ id: 'deploy@old.example:22' });
    expect(list.map((profile) => profile.id)).toEqual(['deploy@new.example:22']);
  });

  it('keeps the dialog open with the error when the old record cannot be deleted', async () => {
    const { store } = backEnd(true);
    expect(await saveProfileForm(store, FORM, ORIGINAL)).toBe(false);
    expect(store.error()).toBe('Accès au trousseau impossible : verrouillé');
  });

  it('sends a typed secret and migrates nothing', async () => {
    const { host, store } = backEnd(false);
    await saveProfileForm(store, { ...FORM, secret: 'nouveau' }, ORIGINAL);
    expect(host.callsTo('profile_save')[0].args).toMatchObject({ secret: 'nouveau', migrateSecretFrom: null });
  });

  it.each([
    ['an edit moved onto another profile', ORIGINAL],
    ['a new profile', null],
  ])('refuses %s whose id another profile has, and changes nothing', async (_case, original) => {
    const { host, store, list } = backEnd(false);
    const other: Profile = { ...ORIGINAL, id: 'deploy@new.example:22', name: 'autre', favorites: [] };
    list.push(other);
    await store.load();
    expect(await saveProfileForm(store, FORM, original)).toEqual({ takenBy: other });
    expect(host.callsTo('profile_save')).toEqual([]);
    expect(host.callsTo('profile_delete')).toEqual([]);
    expect(list).toEqual([ORIGINAL, other]);
  });

  it('does not announce a failed save', async () => {
    const host = installFakeHost((cmd) => {
      if (cmd === 'profile_save') throw 'Écriture du store impossible : disque plein';
      return [];
    });
    const store = TestBed.inject(ProfileStore);
    expect(await saveProfileForm(store, FORM, null)).toBe(false);
    expect(store.error()).toBe('Écriture du store impossible : disque plein');
    expect(host.callsTo('plugin:event|emit')).toEqual([]);
  });
});

describe('profile records', () => {
  it.each<[string, Partial<ProfileForm>, Partial<Profile>]>([
    [
      'an FTP profile always uses a password',
      { protocol: 'ftp', port: '' },
      { id: 'ftp://deploy@new.example:21', authMethod: 'password', port: 21 },
    ],
    ['an FTPS id carries its scheme', { protocol: 'ftps', port: '990' }, { id: 'ftps://deploy@new.example:990' }],
    ['a zero port takes the default', { port: '0' }, { port: 22 }],
    ['a blank key path is null', { keyPath: '  ' }, { keyPath: null }],
  ])('%s', (_case, change, expected) => {
    expect(recordFrom({ ...FORM, ...change }, null)).toMatchObject(expected);
  });

  it.each([
    ['22', 'sftp', 'ftp', '21'],
    ['2222', 'sftp', 'ftp', '2222'],
    ['', 'ftp', 'sftp', '22'],
  ] as const)('port %s goes from %s to %s as %s', (port, from, to, expected) => {
    expect(portAfterProtocolChange(port, from, to)).toBe(expected);
  });
});

describe('app-profile-dialog', () => {
  it('takes the badge chosen in its badge dialog into the saved record', async () => {
    const { host } = backEnd(false);
    const { ProfileDialog } = await import('./profile-dialog');
    const fixture = TestBed.createComponent(ProfileDialog);
    fixture.componentRef.setInput('profile', { ...ORIGINAL, logo: 'data:image/png;base64,AAAA' });
    await fixture.whenStable();
    const element = fixture.nativeElement as HTMLElement;
    const press = async (selector: string) => {
      const found = element.querySelector<HTMLElement>(selector)!;
      (found.querySelector('button') ?? found).click();
      await fixture.whenStable();
    };
    expect(element.querySelector('[data-testid="badge-button"] img')?.getAttribute('src')).toBe(
      'data:image/png;base64,AAAA',
    );

    await press('[data-testid="badge-button"]');
    await press('[data-testid="badge-icon"][data-icon-name="lock"]');
    await press('[data-testid="badge-save"]');
    expect(element.querySelector('[data-testid="badge-dialog"]')).toBeNull();
    expect(element.querySelector('[data-testid="badge-button"] app-icon')).not.toBeNull();

    await press('[data-testid="profile-save"]');
    await expect.poll(() => host.callsTo('profile_save').length).toBe(1);
    expect((host.callsTo('profile_save')[0].args as { profile: Profile }).profile).toMatchObject({
      icon: 'lock',
      logo: null,
    });
    fixture.destroy();
  });
});

describe('ProfileStore', () => {
  it('tells once, naming the kept file, that an unreadable list was set aside, until the user closes it', async () => {
    const kept = '/home/u/.local/share/com.quorv.velmar/profiles.json.unreadable-2026-12-16T00-30-00';
    const host = installFakeHost((cmd) => {
      if (cmd === 'profiles_list') return [];
      if (cmd === 'profiles_set_aside') return { file: kept };
      return null;
    });
    const store = TestBed.inject(ProfileStore);
    await store.load();
    await store.load();
    // Told on the connect page, not by a toast that would cover its form.
    expect(TestBed.inject(ToastCenter).toasts()).toHaveLength(0);
    expect(store.setAside()).toBe(kept);
    expect(host.callsTo('profiles_set_aside')).toHaveLength(1);
    store.dismissSetAside();
    await store.load();
    expect(store.setAside()).toBeNull();
  });
});

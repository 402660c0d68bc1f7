import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it } from 'vitest';
import { ContextMenuService } from '../core/context-menu/context-menu.service';
import { DialogService } from '../core/dialogs/dialog-service';
import { I18nService } from '../core/i18n/i18n.service';
import { SettingsStore } from '../core/settings/settings-store';
import { TAB_SESSION_ID } from '../core/session-scope';
import { ToastCenter } from '../core/toasts/toast-center';
import { UpdateService } from '../core/updates/update.service';
import { WhatsNewService } from '../core/whats-new/whats-new.service';
import { installFakeHost, type CommandAnswer } from '../../testing/fake-host';
import { waitForState } from '../../testing/wait-for-state';
import { ConnectPage } from './connect-page';
import type { Profile } from './profile';
import { RemoteSession } from './remote-session';
import { TabSessions } from './tab-sessions';

const saved: Profile = {
  id: 'u@h:22',
  name: 'banc',
  host: 'h',
  port: 22,
  user: 'u',
  keyPath: null,
  hasSecret: true,
  protocol: 'sftp',
  authMethod: 'password',
};

/**
 * The connect page of tab s1, shown, with the back end answering through `answer`; in an extra window, which plays
 * no welcome.
 */
async function renderPage(answer: CommandAnswer) {
  const host = installFakeHost((cmd, args) => {
    if (cmd === 'sftp_active_connections') return [];
    return answer(cmd, args);
  }, 'w2');
  TestBed.configureTestingModule({ providers: [RemoteSession, { provide: TAB_SESSION_ID, useValue: 's1' }] });
  const remote = TestBed.inject(RemoteSession);
  TestBed.inject(TabSessions).ensure().attach(remote);
  const fixture = TestBed.createComponent(ConnectPage);
  document.body.append(fixture.nativeElement);
  afterEach(() => fixture.nativeElement.remove());
  await fixture.whenStable();
  const page = fixture.nativeElement as HTMLElement;
  const settle = async () => {
    await new Promise((resolve) => setTimeout(resolve));
    await fixture.whenStable();
  };
  const type = async (testId: string, value: string) => {
    const input = page.querySelector<HTMLInputElement>(`[data-testid="${testId}"] input`)!;
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    await settle();
  };
  const click = async (selector: string) => {
    page.querySelector<HTMLElement>(selector)!.click();
    await settle();
  };
  return { host, fixture, page, remote, settle, type, click };
}

afterEach(() => sessionStorage.clear());

describe('the connect page', () => {
  it('speaks English once English is chosen: form, servers, probe, advanced options and questions', async () => {
    const { page, settle, click } = await renderPage((cmd) => (cmd === 'profiles_list' ? [saved] : null));
    await TestBed.inject(I18nService).use('en');
    await settle();

    const text = () => page.textContent ?? '';
    for (const english of ['Connection', 'Servers · 1', 'Host', 'User', 'Port', 'Key passphrase', 'Set sail', 'Test'])
      expect(text()).toContain(english);
    // The sign-in choice is a radio group: an arrow key picks the password.
    const key = page.querySelector<HTMLElement>('[role="radio"][data-value="key"]')!;
    key.focus();
    key.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true, cancelable: true }));
    await settle();
    expect(text()).toContain('Account password');
    expect(document.activeElement).toBe(page.querySelector('[role="radio"][data-value="password"]'));

    await click('[data-testid="connect-advanced"]');
    expect(text()).toContain('No marker: the server is not flagged anywhere in the interface.');
    expect(text()).toContain('Nothing is asked before deleting.');

    await click('[data-testid="panel-servers"]');
    expect(text()).toContain('sftp · password in the keyring');
    expect(text()).toContain('One click sets sail.');
    for (const french of ['Hôte', 'Utilisateur', 'Embarquer', 'Tester', 'Aucun', 'trousseau', 'Un clic'])
      expect(text()).not.toContain(french);

    const menu = TestBed.inject(ContextMenuService);
    await click('[data-testid="server-menu"]');
    expect(
      menu
        .state()
        ?.items.filter((item) => !item.divider)
        .map((item) => item.label),
    ).toEqual(['Connect', 'Open in a new window', 'Open in a tab', 'Edit…', 'Rename…', 'Delete']);

    const dialogs = TestBed.inject(DialogService);
    await click('[data-testid="server-delete"]');
    expect(dialogs.state()).toMatchObject({ title: 'Delete “banc”?', confirmLabel: 'Delete' });
    expect(dialogs.state()?.message).toMatch(/^The profile and its secret in the keyring will be erased\./);
    dialogs.settle(false);
  });

  it('shows the motif once idle; the footer switch takes it away and brings it back, and the choice is kept', async () => {
    const { page, click } = await renderPage((cmd) => (cmd === 'profiles_list' ? [] : null));
    const motif = () => page.querySelector('[data-testid="login-motif"]');
    const switchText = () => page.querySelector('[data-testid="motion-switch"]')?.textContent?.trim();
    await waitForState(() => expect(motif()).not.toBeNull());
    expect(switchText()).toBe('Couper l’animation');

    await click('[data-testid="motion-switch"]');
    expect(motif()).toBeNull();
    expect(switchText()).toBe('Rallumer l’animation');
    expect(TestBed.inject(SettingsStore).loginMotion()).toBe(false);

    await click('[data-testid="motion-switch"]');
    await waitForState(() => expect(motif()).not.toBeNull());
    expect(TestBed.inject(SettingsStore).loginMotion()).toBe(true);
  });

  it('marks the advanced options while an update is known, shows the updater there, and its version opens what is new', async () => {
    let release: unknown = null;
    const { page, settle, click } = await renderPage((cmd) => {
      if (cmd === 'profiles_list') return [];
      if (cmd === 'plugin:updater|check') return release;
      if (cmd === 'plugin:app|version') return '1.4.0';
      return null;
    });
    const advanced = () => page.querySelector('[data-testid="connect-advanced"]')!;
    const updates = TestBed.inject(UpdateService);
    await updates.checkForUpdates();
    await settle();
    expect(advanced().classList.contains('marked')).toBe(false);
    await click('[data-testid="connect-advanced"]');
    const line = () => page.querySelector('[data-testid="advanced-update"]')!.textContent!.trim();
    expect(line()).toBe('Velmar est à jour.');
    expect(page.querySelector('[data-testid="advanced-update-install"]')).toBeNull();

    release = { rid: 3, version: '99.0.0', currentVersion: '1.4.0', date: null, body: '' };
    await click('[data-testid="advanced-update-check"] button');
    expect(advanced().classList.contains('marked')).toBe(true);
    expect(line()).toBe('Version 99.0.0 disponible');
    expect(page.querySelector('[data-testid="advanced-update-install"]')).not.toBeNull();
    expect(page.querySelector('[data-testid="advanced-update-check"]')).toBeNull();

    await click('[data-testid="connect-version"]');
    const whatsNew = TestBed.inject(WhatsNewService);
    expect(whatsNew.open()).toBe(true);
    expect(whatsNew.highlighted()).toBe('1.4.0');
  });

  it('keeps its own toast when the profile cannot be saved after connecting, after the page has gone', async () => {
    const { page, remote, type, click, fixture } = await renderPage((cmd) => {
      if (cmd === 'profiles_list') return [];
      if (cmd === 'sftp_connect') return 'u@h:22#1';
      if (cmd === 'profile_save') throw 'Trousseau verrouillé : le secret n’a pas été rangé.';
      if (cmd.endsWith('list_dir')) return [];
      return null;
    });
    await type('connect-host', 'h');
    await type('connect-user', 'u');
    await click('[data-testid="connect-ask-name"]');
    await type('connect-profile-name', 'banc');
    page.querySelector('form')!.dispatchEvent(new Event('submit', { cancelable: true }));

    await waitForState(() => expect(remote.settled()).toBe(true));
    fixture.destroy();
    const shown = TestBed.inject(ToastCenter)
      .toasts()
      .map((toast) => ({ kind: toast.kind, message: toast.message, detail: toast.detail, sticky: toast.sticky }));
    expect(shown).toEqual([
      {
        kind: 'error',
        message: 'Le serveur n’a pas été enregistré',
        detail: 'Trousseau verrouillé : le secret n’a pas été rangé.',
        sticky: true,
      },
    ]);
  });

  it('shows a tab’s connection error only while that tab is in front, and brings it back with it', async () => {
    const { remote, settle } = await renderPage((cmd) => (cmd === 'profiles_list' ? [] : null));
    const toasts = TestBed.inject(ToastCenter);
    const tabs = TestBed.inject(TabSessions);
    const shown = () => toasts.toasts().map((toast) => toast.message);
    remote.reportError('Connexion impossible : refusée');
    await settle();
    expect(shown()).toEqual(['Connexion impossible : refusée']);

    const other = tabs.create();
    tabs.focus(other.id);
    await settle();
    expect(shown()).toEqual([]);
    tabs.focus('s1');
    await settle();
    expect(shown()).toEqual(['Connexion impossible : refusée']);
  });

  it('says above the form that an unreadable list was kept aside, covering nothing, until it is closed', async () => {
    const kept = '/home/u/.local/share/com.quorv.velmar/profiles.json.unreadable-2026-12-16T00-30-00';
    const { page, settle, click } = await renderPage((cmd) => {
      if (cmd === 'profiles_list') return [];
      if (cmd === 'profiles_set_aside') return { file: kept };
      return null;
    });
    await settle();
    const notice = () => page.querySelector<HTMLElement>('[data-testid="profiles-set-aside"]');
    await waitForState(() => expect(notice()?.textContent).toContain(kept));
    expect(notice()!.textContent).toContain('Liste des serveurs illisible');
    expect(TestBed.inject(ToastCenter).toasts()).toEqual([]);
    expect(page.querySelector('form [data-testid="connect-submit"]')).not.toBeNull();
    await click('[data-testid="profiles-set-aside-close"]');
    expect(notice()).toBeNull();
  });

  it('tells a list of saved servers it cannot read above the form, not in a toast over it', async () => {
    const { page, settle, click } = await renderPage((cmd) => {
      if (cmd === 'profiles_list') throw 'Profils illisibles : expected a sequence';
      return null;
    });
    await settle();
    const notice = () => page.querySelector<HTMLElement>('[data-testid="profiles-error"]');
    await waitForState(() => expect(notice()?.textContent).toContain('Profils illisibles : expected a sequence'));
    expect(TestBed.inject(ToastCenter).toasts()).toEqual([]);
    await click('[data-testid="profiles-error-close"]');
    expect(notice()).toBeNull();
  });

  it('shows the crossing of a connect started elsewhere, and offers to cancel only what can be cancelled', async () => {
    let answerConnect: (id: string) => void = () => {};
    const ftp: Profile = { ...saved, id: 'ftp://u@f:21', name: 'depot', host: 'f', port: 21, protocol: 'ftp' };
    const { page, remote, settle, host } = await renderPage((cmd) => {
      if (cmd === 'profiles_list') return [saved, ftp];
      if (cmd === 'sftp_connect' || cmd === 'ftp_connect')
        return new Promise<string>((resolve) => (answerConnect = resolve));
      if (cmd.endsWith('list_dir')) return [];
      return null;
    });
    const crossing = () => page.querySelector('[data-testid="traversal"]');

    const sftp = remote.connect({ protocol: 'sftp', host: 'h', port: 22, user: 'u', profileId: saved.id });
    await settle();
    expect(crossing()).not.toBeNull();
    expect(page.querySelector('[data-testid="traversal-destination"]')?.textContent).toBe('banc');
    page.querySelector<HTMLElement>('[data-testid="traversal-cancel"]')!.click();
    await waitForState(() => expect(host.callsTo('connect_cancel')).toHaveLength(1));
    answerConnect('u@h:22#1');
    await sftp;
    await remote.disconnect();
    await settle();
    expect(crossing()).toBeNull();

    const plain = remote.connect({ protocol: 'ftp', host: 'f', port: 21, user: 'u', profileId: ftp.id });
    await settle();
    expect(page.querySelector('[data-testid="traversal-destination"]')?.textContent).toBe('depot');
    expect(page.querySelector('[data-testid="traversal-cancel"]')).toBeNull();
    answerConnect('ftp://u@f:21#2');
    await plain;
  });
});

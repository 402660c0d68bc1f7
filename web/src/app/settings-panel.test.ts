import { describe, expect, it } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { App } from './app';
import { SettingsStore } from './core/settings/settings-store';
import { RELEASE_NOTES } from './core/whats-new/release-notes';
import { installFakeHost, type CommandAnswer } from '../testing/fake-host';

async function renderApp(answer: CommandAnswer = () => null) {
  const host = installFakeHost(answer, 'main');
  const fixture = TestBed.createComponent(App);
  document.body.append(fixture.nativeElement);
  await fixture.whenStable();
  const page = fixture.nativeElement as HTMLElement;
  const settle = async () => {
    await new Promise((resolve) => setTimeout(resolve));
    await fixture.whenStable();
  };
  const panel = () => page.querySelector<HTMLElement>('[data-testid="settings-panel"]');
  const openTab = async (id: string) => {
    page.querySelector<HTMLButtonElement>(`[data-tab="${id}"]`)!.click();
    await settle();
  };
  const type = async (setting: string, text: string, commit = true) => {
    const field = page.querySelector<HTMLInputElement>(`[data-setting="${setting}"] input`)!;
    field.value = text;
    field.dispatchEvent(new Event('input', { bubbles: true }));
    if (commit) field.dispatchEvent(new Event('change', { bubbles: true }));
    await settle();
    return field;
  };
  return { host, fixture, page, panel, settle, openTab, type, store: TestBed.inject(SettingsStore) };
}

const press = (target: EventTarget, init: KeyboardEventInit) =>
  target.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }));

describe('settings panel', () => {
  it('opens with Ctrl+, on the Files tab, not while typing, and closes with Escape', async () => {
    const { page, panel, settle, fixture } = await renderApp();
    const field = document.createElement('input');
    page.append(field);
    press(field, { key: ',', ctrlKey: true });
    await settle();
    expect(panel()).toBeNull();

    press(document.body, { key: ',', ctrlKey: true });
    await settle();
    expect(panel()).not.toBeNull();
    expect(page.querySelector('[data-testid="settings-tab-title"]')!.textContent!.trim()).toBe('Fichiers');

    press(document.activeElement!, { key: 'Escape' });
    await settle();
    expect(panel()).toBeNull();
    fixture.nativeElement.remove();
  });

  it('stores what the number fields give, and shows it back', async () => {
    const { store, settle, openTab, type, fixture } = await renderApp();
    store.openPanel();
    await settle();

    expect((await type('parallelTransfers', '12.7')).value).toBe('8');
    expect(store.parallelTransfers()).toBe(8);
    expect((await type('trashDays', '12 jours')).value).toBe('12');
    // Nothing is stored before the field is left.
    await type('trashDays', '400', false);
    expect(store.trashDays()).toBe(12);

    await openTab('connection');
    expect((await type('idleMinutes', '')).value).toBe('0');
    expect(store.idleMinutes()).toBe(0);
    fixture.nativeElement.remove();
  });

  it('warns about a local start folder that is not a folder, dropping late answers', async () => {
    const pending = new Map<string, (stat: unknown) => void>();
    const { store, page, settle, type, fixture } = await renderApp((cmd, args) =>
      cmd === 'local_stat' ? new Promise((resolve) => pending.set(args['path'] as string, resolve)) : null,
    );
    const missing = () => page.querySelector('[data-testid="local-home-missing"]');
    store.openPanel();
    await settle();

    await type('localHome', '  /srv/absent ', false);
    expect(store.localHome()).toBe('/srv/absent');
    await type('localHome', '/home/u', false);
    pending.get('/home/u')!({ exists: true, isDir: true, size: 0, mtime: 0 });
    await settle();
    // The answer for the earlier text arrives last and must not count.
    pending.get('/srv/absent')!({ exists: false, isDir: false, size: 0, mtime: 0 });
    await settle();
    expect(missing()).toBeNull();

    await type('localHome', '/etc/hosts', false);
    pending.get('/etc/hosts')!({ exists: true, isDir: false, size: 10, mtime: 0 });
    await settle();
    expect(missing()?.textContent?.trim()).toBe(
      "Ce dossier n'existe pas : le panneau s'ouvrira sur le dossier personnel.",
    );
    fixture.nativeElement.remove();
  });

  it('switches the whole panel to English from the About tab', async () => {
    const { store, page, settle, openTab, fixture } = await renderApp((cmd) =>
      cmd === 'system_os_label' ? 'Debian GNU/Linux 12 (bookworm)' : null,
    );
    store.openPanel();
    await settle();
    await openTab('about');
    expect(page.querySelector('[data-testid="settings-os"]')!.textContent!.trim()).toBe(
      'Système : Debian GNU/Linux 12 (bookworm)',
    );

    page.querySelector<HTMLButtonElement>('[data-testid="settings-language"] [data-value="en"]')!.click();
    await expect
      .poll(async () => {
        await settle();
        return page.querySelector('[data-testid="settings-tab-title"]')!.textContent!.trim();
      })
      .toBe('About');
    expect(store.lang()).toBe('en');
    expect(page.querySelector('[data-testid="settings-os"]')!.textContent!.trim()).toBe(
      'System: Debian GNU/Linux 12 (bookworm)',
    );
    fixture.nativeElement.remove();
  });

  it('opens the report form over the About tab; Escape closes the form alone, and it comes back empty', async () => {
    const { store, page, settle, openTab, fixture, panel } = await renderApp();
    const dialog = () => page.querySelector('[data-testid="report-dialog"]');
    store.openPanel();
    await settle();
    await openTab('about');
    page.querySelector<HTMLElement>('[data-testid="settings-report"] button')!.click();
    await expect.poll(async () => (await settle(), dialog())).not.toBeNull();
    const title = page.querySelector<HTMLInputElement>('[data-testid="report-title"] input')!;
    await expect.poll(() => document.activeElement).toBe(title);
    title.value = 'Un titre';
    title.dispatchEvent(new Event('input', { bubbles: true }));
    await settle();

    press(title, { key: 'Escape' });
    await settle();
    expect(dialog()).toBeNull();
    expect(panel()).not.toBeNull();
    page.querySelector<HTMLElement>('[data-testid="settings-report"] button')!.click();
    await expect
      .poll(async () => (await settle(), page.querySelector<HTMLInputElement>('[data-testid="report-title"] input')))
      .not.toBeNull();
    expect(page.querySelector<HTMLInputElement>('[data-testid="report-title"] input')!.value).toBe('');
    fixture.nativeElement.remove();
  });

  it('exports from the Data tab and shows where the file went', async () => {
    const { store, page, settle, openTab, fixture } = await renderApp((cmd) =>
      cmd === 'local_export_config' ? '/home/u/Téléchargements/velmar-reglages.json' : null,
    );
    store.openPanel();
    await settle();
    await openTab('data');
    page.querySelector<HTMLButtonElement>('[data-testid="settings-export"] button')!.click();
    await settle();
    expect(page.querySelector('[data-testid="settings-export-path"]')!.textContent).toBe(
      '/home/u/Téléchargements/velmar-reglages.json',
    );
    fixture.nativeElement.remove();
  });

  it('checks from the Updates tab, shows the release and its notes, and reveals the log', async () => {
    const { host, store, page, settle, openTab, fixture } = await renderApp((cmd) => {
      if (cmd === 'plugin:updater|check')
        return { rid: 3, version: '99.0.0', currentVersion: '1.4.0', date: null, body: 'Corrections.\n' };
      if (cmd === 'update_log_path') return '/home/u/.local/state/com.quorv.velmar/logs/updater.log';
      return null;
    });
    store.openPanel();
    await settle();
    await openTab('updates');
    const status = () =>
      page.querySelector('[data-testid="settings-update-status"]')!.textContent!.replace(/\s+/g, ' ');
    page.querySelector<HTMLButtonElement>('[data-testid="settings-update-check"] button')!.click();
    await settle();
    expect(status()).toContain('Version 99.0.0 disponible :');
    expect(page.querySelector('[data-tab="updates"] [data-testid="settings-update-badge"]')).not.toBeNull();
    expect(status()).toContain("l'installation vérifie la signature avant d'appliquer quoi que ce soit.");
    expect(page.querySelector('[data-testid="settings-update-notes"]')!.textContent).toBe('Corrections.');
    expect(page.querySelector('[data-testid="settings-update-install"]')!.textContent!.trim()).toBe(
      'Installer et redémarrer',
    );

    page.querySelector<HTMLButtonElement>('[data-testid="settings-update-log"] button')!.click();
    await settle();
    await settle();
    expect(host.callsTo('plugin:opener|reveal_item_in_dir').map((call) => call.args)).toEqual([
      { path: '/home/u/.local/state/com.quorv.velmar/logs/updater.log' },
    ]);
    fixture.nativeElement.remove();
  });

  it('lists the version history on the Updates tab; rows unfold independently with their grouped notes', async () => {
    const { store, page, settle, openTab, fixture } = await renderApp((cmd) =>
      cmd === 'plugin:app|version' ? '1.4.0' : null,
    );
    store.openPanel();
    await settle();
    await openTab('updates');
    const row = (version: string) =>
      page.querySelector<HTMLElement>(`[data-testid="settings-release"][data-version="${version}"]`)!;
    const head = (version: string) => row(version).querySelector<HTMLButtonElement>('.release-head')!;
    expect(page.querySelectorAll('[data-testid="settings-release"]')).toHaveLength(RELEASE_NOTES.length);
    expect(
      [...head('1.4.0').querySelectorAll('span:not(.kinds):not(.kind)')].map((node) => node.textContent!.trim()),
    ).toEqual(['1.4.0', 'Mises à jour signées', 'installée', '5']);
    expect(head('1.3.0').textContent).not.toContain('installée');
    expect(head('1.4.0').querySelectorAll('.kind').length).toBe(3);

    head('1.4.0').click();
    head('1.2.0').click();
    await settle();
    expect(page.querySelectorAll('[data-testid="settings-release-body"]')).toHaveLength(2);
    const groups = [...row('1.4.0').querySelectorAll('.release-group')].map((node) => node.textContent!.trim());
    expect(groups).toEqual(['3 nouveautés', '1 amélioration', '1 correctif']);
    expect(row('1.4.0').textContent).toContain('16 décembre 2026');
    head('1.4.0').click();
    await settle();
    expect(row('1.4.0').querySelector('[data-testid="settings-release-body"]')).toBeNull();
    expect(row('1.2.0').querySelector('[data-testid="settings-release-body"]')).not.toBeNull();
    fixture.nativeElement.remove();
  });
});

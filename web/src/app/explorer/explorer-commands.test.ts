import { Injector } from '@angular/core';
import { TestBed, type ComponentFixture } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { TAB_SESSION_ID } from '../core/session-scope';
import type { RawEntry } from '../sessions/directory-listing';
import { RemoteSession, SETTLE_DELAY_MS } from '../sessions/remote-session';
import { TabSessions } from '../sessions/tab-sessions';
import { CommandPalette } from '../workbench/palette/command-palette';
import { PaletteCommands } from '../workbench/palette/palette-commands';
import { PaletteService } from '../workbench/palette/palette-service';
import { installFakeHost, type FakeHost } from '../../testing/fake-host';
import { waitForState } from '../../testing/wait-for-state';
import { explorerCommands, isFolderName } from './explorer-commands';

const raw = (name: string, isDir = false): RawEntry => ({ name, is_dir: isDir, size: 10 });
const FOLDERS: Record<string, RawEntry[]> = {
  '/': [raw('srv', true)],
  '/srv': [raw('www', true), raw('notes.txt')],
  '/srv/www': [raw('index.html'), raw('Logs', true)],
  '/srv/www/Logs': [raw('today.log')],
};

interface Setup {
  host: FakeHost;
  remote: RemoteSession;
  palette: PaletteService;
  fixture: ComponentFixture<CommandPalette>;
  element: HTMLElement;
}

/** A settled tab listing /srv, the explorer's commands registered, and the palette drawn. */
async function connectedPalette(): Promise<Setup> {
  const host = installFakeHost((cmd, args) => {
    if (cmd === 'sftp_active_connections') return [];
    if (cmd === 'sftp_connect') return 'u@h:22#1';
    if (cmd === 'sftp_list_dir') {
      const found = FOLDERS[String(args['path'])];
      if (!found) throw 'Dossier introuvable';
      return found;
    }
    return null;
  });
  TestBed.configureTestingModule({ providers: [RemoteSession, { provide: TAB_SESSION_ID, useValue: 's1' }] });
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  const remote = TestBed.inject(RemoteSession);
  await remote.connect({ host: 'h', port: 22, user: 'u', authMethod: 'password', password: 'pw' });
  vi.advanceTimersByTime(SETTLE_DELAY_MS);
  vi.useRealTimers();
  await remote.listDir('/srv');
  TestBed.inject(TabSessions).ensure().attach(remote, TestBed.inject(Injector));
  const registry = TestBed.inject(PaletteCommands);
  TestBed.runInInjectionContext(() => explorerCommands().forEach((source) => registry.register(source)));
  const fixture = TestBed.createComponent(CommandPalette);
  const palette = TestBed.inject(PaletteService);
  palette.toggle();
  await fixture.whenStable();
  return { host, remote, palette, fixture, element: fixture.nativeElement as HTMLElement };
}

const field = (element: HTMLElement) => element.querySelector<HTMLInputElement>('[data-testid="palette-field"]')!;
const rows = (element: HTMLElement) =>
  [...element.querySelectorAll<HTMLElement>('[data-testid="palette-row"]')].map((row) => row.dataset['command']);
const status = (element: HTMLElement) => element.querySelector('[data-testid="palette-status"]')?.textContent?.trim();
const chips = (element: HTMLElement) =>
  [...element.querySelectorAll('[data-testid="palette-chip"]')].map((chip) => chip.textContent?.trim());

async function typeIn(setup: Setup, text: string): Promise<void> {
  const input = field(setup.element);
  input.value = text;
  input.dispatchEvent(new Event('input'));
  await setup.fixture.whenStable();
}

async function press(setup: Setup, key: string): Promise<void> {
  field(setup.element).dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
  await setup.fixture.whenStable();
}

afterEach(() => sessionStorage.clear());

describe('folder names the palette may create', () => {
  it.each<[string, boolean]>([
    ['logs', true],
    ['', false],
    ['.', false],
    ['..', false],
    ['a/b', false],
    ['a\\b', false],
  ])('%j', (name, ok) => expect(isFolderName(name)).toBe(ok));
});

describe('the command palette over a settled tab', () => {
  it('ranks "Dossier parent" first for "par" and runs it on Enter, closing the palette', async () => {
    const setup = await connectedPalette();
    await typeIn(setup, 'par');
    expect(rows(setup.element)[0]).toBe('up');
    await press(setup, 'Enter');
    expect(setup.palette.open()).toBe(false);
    await waitForState(() => expect(setup.remote.currentPath()).toBe('/'));
  });

  it('offers only the go-to for a typed absolute path and lists it in the tab, case kept', async () => {
    const setup = await connectedPalette();
    await typeIn(setup, '/srv/www/Logs');
    expect(rows(setup.element)).toEqual(['goto:/srv/www/Logs']);
    expect(setup.element.querySelector('[data-testid="palette-row"] .label')?.textContent).toBe(
      'Aller à /srv/www/Logs',
    );
    await press(setup, 'Enter');
    await waitForState(() =>
      expect(setup.host.callsTo('sftp_list_dir').at(-1)?.args).toMatchObject({ path: '/srv/www/Logs' }),
    );
  });

  it('browses a folder inside the palette without moving the tab; Enter on a folder lists it in the tab', async () => {
    const setup = await connectedPalette();
    setup.element.querySelector<HTMLElement>('[data-command="file:www"]')!.click();
    await waitForState(async () => {
      await setup.fixture.whenStable();
      expect(rows(setup.element)).toContain('file:index.html');
    });
    expect(setup.palette.open()).toBe(true);
    expect(setup.remote.currentPath()).toBe('/srv');
    expect(rows(setup.element).slice(0, 3)).toEqual(['browse:up', 'file:Logs', 'file:index.html']);
    expect(rows(setup.element)).toContain('browse:goto');

    await typeIn(setup, 'logs');
    expect(rows(setup.element)[0]).toBe('file:Logs');
    expect(setup.element.querySelector('.row.selected .hint')?.textContent).toBe(' clic ouvrir · ↵ y aller');
    await press(setup, 'Enter');
    expect(setup.palette.open()).toBe(false);
    await waitForState(() => expect(setup.remote.currentPath()).toBe('/srv/www/Logs'));
  });

  it('restricts with Tab, removes the scope with Backspace in the empty field, refuses a seventh filter', async () => {
    const setup = await connectedPalette();
    await typeIn(setup, 'actualiser');
    await press(setup, 'Tab');
    expect(setup.palette.scope()).toBe('commandes');
    expect(chips(setup.element)).toEqual(['commandes']);
    await typeIn(setup, '');
    expect(field(setup.element).placeholder).toBe('Chercher dans commandes…');
    await press(setup, 'Backspace');
    expect(setup.palette.filters()).toEqual([]);

    for (const key of ['a', 'b', 'c', 'd', 'e', 'f', 'g']) setup.palette.addFilter({ kind: 'option', key, label: key });
    await setup.fixture.whenStable();
    expect(setup.palette.filters()).toHaveLength(6);
    expect(status(setup.element)).toBe('Six filtres au maximum. Retire-en un pour en poser un autre.');
    await press(setup, 'Backspace');
    expect(setup.palette.refused()).toBe(false);
    expect(status(setup.element)).toMatch(/^\d+ résultats?$/);
  });

  it('with the regex option an invalid pattern shows no results and the engine message', async () => {
    const setup = await connectedPalette();
    await typeIn(setup, 'regex');
    expect(rows(setup.element)).toEqual(['filter:regex']);
    await press(setup, 'Enter');
    expect(setup.palette.open()).toBe(true);
    expect(setup.palette.query()).toBe('');
    expect(chips(setup.element)).toEqual(['regex']);
    await typeIn(setup, 'a(b');
    expect(rows(setup.element)).toEqual([]);
    expect(status(setup.element)).toMatch(/^Motif invalide : \S/);
    expect(setup.element.querySelector('[data-testid="palette-empty"]')?.textContent).toBe(
      'Aucune commande ne correspond.',
    );
  });

  it('labels the files scope by the browsed folder, and closes when the tab leaves its connection', async () => {
    const setup = await connectedPalette();
    setup.palette.restrictTo('fichiers');
    await setup.fixture.whenStable();
    expect(chips(setup.element)).toEqual(['srv/']);
    setup.palette.browseInto('/');
    await setup.fixture.whenStable();
    expect(chips(setup.element)).toEqual(['/']);
    await setup.remote.disconnect();
    await waitForState(() => expect(setup.palette.open()).toBe(false));
    setup.palette.toggle();
    expect(setup.palette.open()).toBe(false);
  });
});

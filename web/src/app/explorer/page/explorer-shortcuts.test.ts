import { EnvironmentInjector, createEnvironmentInjector } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import { TAB_SESSION_ID } from '../../core/session-scope';
import type { ConnectRequest } from '../../sessions/connect-request';
import { RemoteSession } from '../../sessions/remote-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { installFakeHost, type FakeHost } from '../../../testing/fake-host';
import { DialogService } from '../../core/dialogs/dialog-service';
import { ActivityJournal } from '../../core/journal/activity-journal';
import { ToastCenter } from '../../core/toasts/toast-center';
import { RemoteTrash } from '../../sessions/remote-trash';
import { ClipboardBridge } from '../actions/clipboard-bridge';
import { DockLayout } from '../../workbench/dock/dock-service';
import { LocalFiles } from '../local/local-files';
import type { ShortcutEntry } from '../../core/shortcuts/shortcut-registry';
import { TransferQueue } from '../actions/transfer-queue';
import { SEARCH_SEEDER } from '../../sessions/search-seeder';
import { PanelRegistry } from '../../workbench/panel-registry';
import { PaletteService } from '../../workbench/palette/palette-service';
import { explorerShortcuts } from './explorer-shortcuts';
import { ExplorerState } from './explorer-state';
import { PasteRouting } from './paste-routing';

interface Setup {
  entry: (keys: string) => ShortcutEntry;
  remote: RemoteSession;
  clipboard: ClipboardBridge;
  host: FakeHost;
}

const seeds: unknown[][] = [];

async function setup(request: Partial<ConnectRequest> = {}): Promise<Setup> {
  const host = installFakeHost((cmd, args) => {
    if (cmd === 'sftp_active_connections') return [];
    if (cmd === 'sftp_trash') return { path: '/srv/.velmar-trash/1-a.txt', origin: args['path'] };
    if (cmd === 'sftp_connect') return 'u@h:22#1';
    if (cmd === 'ftp_connect') return 'ftp://u@h:21#1';
    if (cmd.endsWith('list_dir')) return [{ name: 'a.txt', is_dir: false, size: 1 }];
    return null;
  });
  const tab = TestBed.inject(TabSessions).ensure();
  const injector = createEnvironmentInjector(
    [
      RemoteSession,
      RemoteTrash,
      TransferQueue,
      ClipboardBridge,
      { provide: TAB_SESSION_ID, useValue: tab.id },
      { provide: SEARCH_SEEDER, useValue: { seed: (...args: unknown[]) => void seeds.push(args) } },
    ],
    TestBed.inject(EnvironmentInjector),
  );
  // Tab scopes are not children of the test module: their timers would outlive it.
  onTestFinished(() => injector.destroy());
  const remote = injector.get(RemoteSession);
  tab.attach(remote, injector);
  await remote.connect({ host: 'h', port: 22, user: 'u', anchor: '/srv', ...request });
  await TestBed.inject(LocalFiles).listDir('/home');
  const entries = TestBed.runInInjectionContext(() =>
    explorerShortcuts({ focusFilter: () => {}, uploadLocalSelection: () => {} }),
  );
  const entry = (keys: string) => entries.find((candidate) => candidate.keys === keys)!;
  return { entry, remote, clipboard: injector.get(ClipboardBridge), host };
}

const active = (entry: ShortcutEntry) => entry.when?.() ?? true;

function giveHandToLocal(): void {
  TestBed.inject(DockLayout).openPanel('local');
  TestBed.inject(ExplorerState).paneScope.set('local');
}

afterEach(() => sessionStorage.clear());

describe('explorer clipboard shortcuts', () => {
  it('mod+c and mod+x clip the server selection over SFTP; mod+x not on a read-only server', async () => {
    const { entry, remote, clipboard } = await setup();
    expect(active(entry('mod+c'))).toBe(false);
    remote.selectNames(['a.txt']);
    expect(active(entry('mod+c'))).toBe(true);
    entry('mod+x').run();
    expect(clipboard.clipped()).toMatchObject({ mode: 'cut', fromDir: '/srv', entries: [{ name: 'a.txt' }] });

    TestBed.resetTestingModule();
    const readOnly = await setup({ protection: 'readonly' });
    readOnly.remote.selectNames(['a.txt']);
    expect(active(readOnly.entry('mod+c'))).toBe(true);
    expect(active(readOnly.entry('mod+x'))).toBe(false);

    TestBed.resetTestingModule();
    const ftp = await setup({ protocol: 'ftp' });
    ftp.remote.selectNames(['a.txt']);
    expect(active(ftp.entry('mod+c'))).toBe(false);
  });

  it('with the local pane in hand, clip the local selection', async () => {
    const { entry, clipboard } = await setup({ protection: 'readonly' });
    giveHandToLocal();
    TestBed.inject(LocalFiles).selectNames(['a.txt']);
    expect(active(entry('mod+x'))).toBe(true);
    entry('mod+c').run();
    expect(clipboard.clipped()).toMatchObject({ mode: 'copy', connectionId: 'disk://local', fromDir: '/home' });
  });

  it('mod+v routes the paste once there is a clip, on a writable server or into the local pane', async () => {
    const { entry, clipboard } = await setup({ protection: 'readonly' });
    const paste = vi.spyOn(TestBed.inject(PasteRouting), 'paste').mockResolvedValue();
    expect(active(entry('mod+v'))).toBe(false);
    clipboard.copyLocal([{ name: 'a.txt', isDir: false }]);
    expect(active(entry('mod+v'))).toBe(false);
    giveHandToLocal();
    expect(active(entry('mod+v'))).toBe(true);
    entry('mod+v').run();
    expect(paste).toHaveBeenCalledTimes(1);
  });

  it('escape also empties the clipboard, and acts on a clip alone', async () => {
    const { entry, remote, clipboard } = await setup();
    expect(active(entry('escape'))).toBe(false);
    clipboard.copy([{ name: 'a.txt', isDir: false }]);
    expect(active(entry('escape'))).toBe(true);
    remote.selectNames(['a.txt']);
    entry('escape').run();
    expect(remote.hasSelection()).toBe(false);
    expect(clipboard.hasContent()).toBe(false);
  });
});

describe('explorer delete shortcuts', () => {
  const TRASH_KEYS = 'mod+backspace backspace delete';

  it('Delete moves the server selection to the trash with an undo toast; mod+shift+backspace still asks', async () => {
    const { entry, remote, host } = await setup();
    const dialogs = TestBed.inject(DialogService);
    const toasts = TestBed.inject(ToastCenter);
    remote.selectNames(['a.txt']);
    entry(TRASH_KEYS).run();
    await expect.poll(() => host.callsTo('sftp_trash').length).toBe(1);
    expect(host.callsTo('sftp_trash')[0].args).toMatchObject({ path: '/srv/a.txt' });
    await expect
      .poll(() => toasts.toasts().find((shown) => shown.key === 'trash'))
      .toMatchObject({ kind: 'success', message: '« a.txt » à la corbeille', action: { label: 'Annuler' } });
    expect(dialogs.state()).toBeNull();

    toasts
      .toasts()
      .find((shown) => shown.key === 'trash')!
      .action!.run();
    await expect.poll(() => host.callsTo('sftp_rename').length).toBe(1);
    expect(host.callsTo('sftp_rename')[0].args).toMatchObject({ from: '/srv/.velmar-trash/1-a.txt', to: '/srv/a.txt' });
    // The way back is journalled at the entry's place as a restore, and the move to the trash as undone.
    await expect
      .poll(() => TestBed.inject(ActivityJournal).entries()[0])
      .toMatchObject({ kind: 'rename', target: '/srv/a.txt', detail: 'restauré depuis la corbeille', ok: true });
    expect(TestBed.inject(ActivityJournal).entries()[1]).toMatchObject({ kind: 'remove', undone: true });

    remote.selectNames(['a.txt']);
    entry('mod+shift+backspace').run();
    await expect.poll(() => dialogs.state()).toMatchObject({ title: 'Supprimer « a.txt » ?' });
    dialogs.settle(false);
    expect(host.callsTo('sftp_remove')).toEqual([]);
  });

  it('without a trash (FTP) Delete asks for the deletion; the tree says there is no trash', async () => {
    const { entry, remote, host } = await setup({ protocol: 'ftp' });
    const dialogs = TestBed.inject(DialogService);
    remote.selectNames(['a.txt']);
    entry(TRASH_KEYS).run();
    await expect.poll(() => dialogs.state()).toMatchObject({ title: 'Supprimer « a.txt » ?' });
    dialogs.settle(false);
    expect(host.callsTo('sftp_trash')).toEqual([]);
  });
});

describe('the deep search shortcut', () => {
  it("mod+shift+f seeds the tab's search from the displayed folder and opens its panel", async () => {
    const { entry } = await setup();
    const shortcut = entry('mod+shift+f');
    expect(active(shortcut)).toBe(false);
    TestBed.inject(PanelRegistry).register([{ id: 'search', icon: 'search', home: 'right', load: async () => Object }]);
    expect(active(shortcut)).toBe(true);
    const dock = TestBed.inject(DockLayout);
    const opened = vi.spyOn(dock, 'openPanel');
    seeds.length = 0;
    shortcut.run();
    expect(seeds).toEqual([[]]);
    expect(opened).toHaveBeenCalledWith('search');
    expect(dock.openPanels()).toContain('search');
  });
});

describe('the terminal and path shortcuts', () => {
  it('mod+` opens the terminal panel where it applies, and mod+shift+g opens the palette on "/"', async () => {
    const { entry } = await setup();
    expect(active(entry('mod+`'))).toBe(false);
    TestBed.inject(PanelRegistry).register([
      { id: 'terminal', icon: 'terminal', home: 'bottom', load: async () => Object },
    ]);
    const dock = TestBed.inject(DockLayout);
    expect(active(entry('mod+`'))).toBe(true);
    entry('mod+`').run();
    expect(dock.openPanels()).toContain('terminal');

    const palette = TestBed.inject(PaletteService);
    const toggle = vi.spyOn(palette, 'toggle');
    expect(active(entry('mod+shift+g'))).toBe(true);
    entry('mod+shift+g').run();
    expect(palette.query()).toBe('/');
    expect(toggle).toHaveBeenCalledOnce();
  });

  it('shift+escape leaves the terminal for the server listing, and only from the terminal', async () => {
    const { entry } = await setup();
    const leave = entry('shift+escape');
    expect(leave.evenWhileTyping).toBe(true);
    expect(active(leave)).toBe(false);
    const terminal = document.createElement('div');
    terminal.className = 'xterm';
    const field = document.createElement('textarea');
    terminal.append(field);
    document.body.append(terminal);
    onTestFinished(() => terminal.remove());
    field.focus();
    expect(active(leave)).toBe(true);
    const state = TestBed.inject(ExplorerState);
    state.paneScope.set('local');
    leave.run();
    expect(state.paneScope()).toBe('server');
  });
});

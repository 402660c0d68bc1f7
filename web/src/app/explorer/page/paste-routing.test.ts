import { EnvironmentInjector, createEnvironmentInjector, type Provider } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import { TAB_SESSION_ID } from '../../core/session-scope';
import { ToastCenter } from '../../core/toasts/toast-center';
import type { ConnectRequest } from '../../sessions/connect-request';
import { RemoteSession } from '../../sessions/remote-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { installFakeHost } from '../../../testing/fake-host';
import { ClipboardBridge, type Clip } from '../actions/clipboard-bridge';
import { DockLayout } from '../../workbench/dock/dock-service';
import { FileActions } from '../actions/file-actions';
import { LocalFiles } from '../local/local-files';
import { TransferQueue } from '../actions/transfer-queue';
import { ExplorerState } from './explorer-state';
import { PasteRouting } from './paste-routing';

const DISK = 'disk://local';

function tabProviders(id: string): Provider[] {
  return [RemoteSession, TransferQueue, ClipboardBridge, { provide: TAB_SESSION_ID, useValue: id }];
}

interface Setup {
  routing: PasteRouting;
  focused: RemoteSession;
  clipboard: ClipboardBridge;
  actions: FileActions;
}

/** One focused tab connected to h (and, with `second`, a tab connected to k), with `clip` in the clipboard. */
async function setup(clip: Clip | null, focusedRequest: Partial<ConnectRequest> = {}, second = false): Promise<Setup> {
  let connections = 0;
  installFakeHost((cmd) => {
    if (cmd === 'sftp_active_connections') return [];
    if (cmd === 'sftp_connect') return ++connections === 1 ? 'u@h:22#1' : 'v@k:22#2';
    if (cmd === 'ftp_connect') return 'ftp://u@h:21#1';
    if (cmd === 'clip_get') return clip;
    if (cmd.endsWith('list_dir')) return [];
    return null;
  });
  const tabs = TestBed.inject(TabSessions);
  const root = TestBed.inject(EnvironmentInjector);
  const attach = async (id: string, request: ConnectRequest) => {
    const tab = tabs.get(id) ?? tabs.create();
    const injector = createEnvironmentInjector(tabProviders(tab.id), root);
    // Tab scopes are not children of the test module: their timers would outlive it.
    onTestFinished(() => injector.destroy());
    const remote = injector.get(RemoteSession);
    tab.attach(remote, injector);
    await remote.connect(request);
    return { tab, remote, clipboard: injector.get(ClipboardBridge) };
  };
  const first = await attach('s1', { host: 'h', port: 22, user: 'u', anchor: '/srv/now', ...focusedRequest });
  if (second) await attach('s2', { host: 'k', port: 22, user: 'v' });
  tabs.focus(first.tab.id);
  await TestBed.inject(LocalFiles).listDir('/home/ana');
  await expect.poll(() => first.clipboard.clipped()).toEqual(clip);

  const actions = TestBed.inject(FileActions);
  vi.spyOn(actions, 'uploadMany').mockResolvedValue(true);
  vi.spyOn(actions, 'downloadInto').mockResolvedValue();
  vi.spyOn(first.clipboard, 'pasteHere').mockResolvedValue(0);
  vi.spyOn(first.clipboard, 'pasteOnDisk').mockResolvedValue(0);
  return { routing: TestBed.inject(PasteRouting), focused: first.remote, clipboard: first.clipboard, actions };
}

function giveHandToLocal(): void {
  TestBed.inject(DockLayout).openPanel('local');
  TestBed.inject(ExplorerState).paneScope.set('local');
  expect(TestBed.inject(ExplorerState).localHasHand()).toBe(true);
}

const clip = (mode: 'copy' | 'cut', connectionId: string, fromDir: string, ...names: string[]): Clip => ({
  mode,
  connectionId,
  host: connectionId === DISK ? 'Cet ordinateur' : connectionId.split('@')[1].split(':')[0],
  fromDir,
  entries: names.map((name) => ({ name: name.replace(/\/$/, ''), isDir: name.endsWith('/') })),
});

const lastToast = () => TestBed.inject(ToastCenter).toasts().at(-1);

afterEach(() => sessionStorage.clear());

describe('PasteRouting with the local pane in hand', () => {
  it('downloads a server clip from the folder it was clipped in, wherever the tab is now', async () => {
    const { routing, focused, actions, clipboard } = await setup(clip('cut', 'u@h:22#9', '/srv/then', 'a.log', 'old/'));
    giveHandToLocal();
    await routing.paste();
    expect(actions.downloadInto).toHaveBeenCalledWith(
      focused,
      [
        { name: 'a.log', isDir: false, size: 0 },
        { name: 'old', isDir: true, size: 0 },
      ],
      '/srv/then',
      '/home/ana',
    );
    // A download leaves even a cut where it is.
    expect(clipboard.hasContent()).toBe(true);
    expect(clipboard.pasteHere).not.toHaveBeenCalled();
  });

  it('downloads through the tab that reaches the clip’s server, and refuses when none does', async () => {
    const { routing, actions } = await setup(clip('copy', 'v@k:22#5', '/data', 'k.csv'), {}, true);
    giveHandToLocal();
    await routing.paste();
    const through = vi.mocked(actions.downloadInto).mock.calls[0][0];
    expect(through.connectionId()).toBe('v@k:22#2');

    TestBed.resetTestingModule();
    const alone = await setup(clip('copy', 'v@k:22#5', '/data', 'k.csv'));
    giveHandToLocal();
    await alone.routing.paste();
    expect(alone.actions.downloadInto).not.toHaveBeenCalled();
    expect(lastToast()).toMatchObject({ kind: 'error', detail: 'Connecte un onglet à k pour les télécharger.' });
  });

  it('pastes a local clip into the local folder', async () => {
    const { routing, clipboard, actions } = await setup(clip('copy', DISK, '/tmp', 'a.txt'));
    giveHandToLocal();
    await routing.paste();
    expect(clipboard.pasteOnDisk).toHaveBeenCalledWith('/home/ana');
    expect(actions.uploadMany).not.toHaveBeenCalled();
  });
});

describe('PasteRouting with the server in hand', () => {
  it('uploads a local clip’s files from its folder into the tab’s folder, folders left out with a word', async () => {
    const { routing, focused, actions, clipboard } = await setup(clip('cut', DISK, '/tmp', 'a.txt', 'docs/', 'b.txt'));
    await routing.paste();
    expect(actions.uploadMany).toHaveBeenCalledWith(focused, [
      { localPath: '/tmp/a.txt', remotePath: '/srv/now/a.txt', name: 'a.txt', isDir: false },
      { localPath: '/tmp/b.txt', remotePath: '/srv/now/b.txt', name: 'b.txt', isDir: false },
    ]);
    expect(lastToast()).toMatchObject({
      kind: 'info',
      message: 'Les dossiers ne sont pas envoyés',
      detail: 'L’envoi ne prend que des fichiers.',
    });
    expect(clipboard.hasContent()).toBe(true);
  });

  it('refuses to upload onto a read-only server', async () => {
    const { routing, actions } = await setup(clip('copy', DISK, '/tmp', 'a.txt'), { protection: 'readonly' });
    await routing.paste();
    expect(actions.uploadMany).not.toHaveBeenCalled();
    expect(lastToast()).toMatchObject({ kind: 'error', message: 'Serveur en lecture seule' });
  });

  it('pastes a server clip on the focused tab’s server, but not on an FTP tab', async () => {
    const sftp = await setup(clip('copy', 'v@k:22#5', '/data', 'k.csv'));
    await sftp.routing.paste();
    expect(sftp.clipboard.pasteHere).toHaveBeenCalledTimes(1);

    TestBed.resetTestingModule();
    const ftp = await setup(clip('copy', 'v@k:22#5', '/data', 'k.csv'), { protocol: 'ftp' });
    await ftp.routing.paste();
    expect(ftp.clipboard.pasteHere).not.toHaveBeenCalled();
    expect(lastToast()).toMatchObject({ kind: 'error', message: 'Dépôt impossible sur une connexion FTP' });
  });

  it('does nothing with an empty clipboard', async () => {
    const { routing, clipboard, actions } = await setup(null);
    await routing.paste();
    await routing.paste(true);
    expect(clipboard.pasteHere).not.toHaveBeenCalled();
    expect(clipboard.pasteOnDisk).not.toHaveBeenCalled();
    expect(actions.uploadMany).not.toHaveBeenCalled();
    expect(actions.downloadInto).not.toHaveBeenCalled();
  });
});

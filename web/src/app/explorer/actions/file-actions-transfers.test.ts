import { Injector } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DialogService } from '../../core/dialogs/dialog-service';
import { I18nService } from '../../core/i18n/i18n.service';
import { TAB_SESSION_ID } from '../../core/session-scope';
import { SettingsStore } from '../../core/settings/settings-store';
import { ToastCenter } from '../../core/toasts/toast-center';
import type { ConnectRequest } from '../../sessions/connect-request';
import type { ListingEntry } from '../../sessions/directory-listing';
import { RemoteSession } from '../../sessions/remote-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { installFakeHost, type FakeHost } from '../../../testing/fake-host';
import { LocalFiles } from '../local/local-files';
import { OverwriteService, type OverwriteAnswer, type OverwriteRequest } from '../overwrite/overwrite-service';
import { TransferQueue } from './transfer-queue';
import { FileActions } from './file-actions';

interface Node {
  isDir: boolean;
  mtime?: number;
  text?: string;
}

/** Paths to nodes; a node's children are the paths one level below it. */
type Disk = Map<string, Node>;

function disk(nodes: Record<string, Node>): Disk {
  return new Map(Object.entries(nodes));
}

function childrenOf(tree: Disk, path: string) {
  const prefix = path === '/' ? '/' : `${path}/`;
  return [...tree]
    .filter(([other]) => other !== path && other.startsWith(prefix) && !other.slice(prefix.length).includes('/'))
    .map(([other, node]) => ({ name: other.slice(prefix.length), is_dir: node.isDir, size: 1, mtime: node.mtime }))
    .sort((a, b) => Number(b.is_dir) - Number(a.is_dir) || (a.name < b.name ? -1 : 1));
}

interface World {
  local: Disk;
  remote: Disk;
  /** Local folders whose listing fails. */
  unlistable?: string[];
  /** Remote folders that cannot be made. */
  unmakeable?: string[];
  /** Local paths that cannot be examined. */
  unstatable?: string[];
  picked?: string | null;
}

const FOLDER: Node = { isDir: true };
const CONNECTION = 'u@h:22#1';

function answerFrom(world: World) {
  return (cmd: string, args: Record<string, unknown>): unknown => {
    const path = String(args['path']);
    const side = cmd.startsWith('local_') ? world.local : world.remote;
    const command = cmd.replace(/^(sftp|ftp|local)_/, '');
    switch (cmd) {
      case 'sftp_active_connections':
        return [];
      case 'sftp_connect':
        return CONNECTION;
      case 'ftp_connect':
        return `ftp://${CONNECTION}`;
      case 'plugin:dialog|open':
        return world.picked ?? null;
    }
    switch (command) {
      case 'list_dir':
        if (world.unlistable?.includes(path) || !side.get(path)?.isDir)
          throw `VELMAR_ERR:read_dir\u001f${path} : Permission denied`;
        return childrenOf(side, path);
      case 'stat': {
        if (world.unstatable?.includes(path)) throw `VELMAR_ERR:stat\u001f${path} : Input/output error`;
        const node = side.get(path);
        return node
          ? { exists: true, isDir: node.isDir, size: 1, mtime: node.mtime ?? 0 }
          : { exists: false, isDir: false };
      }
      case 'mkdir':
        if (world.unmakeable?.includes(path)) throw `VELMAR_ERR:mkdir\u001f${path} : Failure: disk full`;
        side.set(path, FOLDER);
        return null;
      case 'read_text': {
        const text = side.get(path)?.text;
        if (text === undefined) throw `Lecture de ${path} impossible`;
        return text;
      }
      default:
        throw `unexpected ${cmd}`;
    }
  };
}

interface QueueCall {
  kind: 'download' | 'upload';
  remotePath: string;
  localPath: string;
  name: string;
}

async function setup(world: World, request: Partial<ConnectRequest> = {}) {
  const host: FakeHost = installFakeHost(answerFrom(world));
  TestBed.configureTestingModule({ providers: [RemoteSession, { provide: TAB_SESSION_ID, useValue: 's1' }] });
  const remote = TestBed.inject(RemoteSession);
  await remote.connect({
    host: 'h',
    port: 22,
    user: 'u',
    authMethod: 'password',
    password: 'pw',
    anchor: '/srv',
    ...request,
  });
  expect(remote.connectionId()).not.toBeNull();
  const local = TestBed.inject(LocalFiles);
  await local.listDir('/home/ana', { history: false });

  const calls: QueueCall[] = [];
  const inUse: string[] = [];
  let succeeds = (call: QueueCall) => (void call, true);
  const queue = {
    downloadTargetsInUse: () => new Set(inUse),
    download: async (remotePath: string, localPath: string, name: string) => {
      const call: QueueCall = { kind: 'download', remotePath, localPath, name };
      calls.push(call);
      return succeeds(call);
    },
    upload: async (localPath: string, remotePath: string, name: string) => {
      const call: QueueCall = { kind: 'upload', remotePath, localPath, name };
      calls.push(call);
      return succeeds(call);
    },
  } as unknown as TransferQueue;
  const tab = TestBed.inject(TabSessions).create();
  tab.attach(
    remote,
    Injector.create({ providers: [{ provide: TransferQueue, useValue: queue }], parent: TestBed.inject(Injector) }),
  );

  return {
    host,
    remote,
    local,
    calls,
    failTransfers: (rule: (call: QueueCall) => boolean) => (succeeds = rule),
    /** Local paths the window's other downloads are writing to. */
    inUse,
    actions: TestBed.inject(FileActions),
    toasts: TestBed.inject(ToastCenter),
    overwrite: TestBed.inject(OverwriteService),
    listCalls: (path: string, prefix = 'sftp') =>
      host.callsTo(`${prefix}_list_dir`).filter((call) => (call.args as { path: string }).path === path).length,
  };
}

/** Answers the overwrite questions in turn with `answers`, keeping each request. */
function answerOverwrites(overwrite: OverwriteService, answers: OverwriteAnswer[]): OverwriteRequest[] {
  const asked: OverwriteRequest[] = [];
  const original = overwrite.request.bind(overwrite);
  overwrite.request = (request) => {
    asked.push(request);
    const reply = original(request);
    overwrite.settle(answers.shift() ?? 'cancel');
    return reply;
  };
  return asked;
}

const file = (name: string): ListingEntry => ({ name, isDir: false, size: 5 });
const dir = (name: string): ListingEntry => ({ name, isDir: true, size: 0 });
const toastTexts = (toasts: ToastCenter) =>
  toasts.toasts().map((toast) => ({ kind: toast.kind, message: toast.message, detail: toast.detail }));

const BASE = (): World => ({
  local: disk({ '/': FOLDER, '/home': FOLDER, '/home/ana': FOLDER }),
  remote: disk({ '/': FOLDER, '/srv': FOLDER, '/srv/a.txt': { isDir: false } }),
});

// Connected tabs leave a snapshot behind in session storage.
afterEach(() => sessionStorage.clear());

describe('FileActions downloads', () => {
  it('takes only the files of a selection, without a warning, and refreshes the local folder once all ended', async () => {
    const { remote, actions, calls, toasts, listCalls } = await setup(BASE());
    remote.selectNames(['logs', 'a.txt', 'cache']);
    const before = listCalls('/home/ana', 'local');
    await actions.downloadMany(remote, [dir('logs'), file('a.txt'), dir('cache')]);
    expect(calls).toEqual([
      { kind: 'download', remotePath: '/srv/a.txt', localPath: '/home/ana/a.txt', name: 'a.txt' },
    ]);
    expect(toastTexts(toasts)).toEqual([]);
    expect(listCalls('/home/ana', 'local')).toBe(before + 1);
  });

  it('warns once about folders dropped on a local folder, and joins a folder given with a trailing "/"', async () => {
    const { remote, actions, calls, toasts, listCalls } = await setup(BASE());
    const before = listCalls('/home/ana', 'local');
    await actions.downloadInto(remote, [dir('logs'), file('a.txt'), file('b.txt'), dir('cache')], '/var/www', '/tmp/');
    expect(calls.map((call) => [call.remotePath, call.localPath])).toEqual([
      ['/var/www/a.txt', '/tmp/a.txt'],
      ['/var/www/b.txt', '/tmp/b.txt'],
    ]);
    expect(toastTexts(toasts)).toEqual([
      { kind: 'info', message: 'Les dossiers ne se téléchargent pas', detail: 'Sélectionne des fichiers.' },
    ]);
    // Another folder than the one shown: nothing to refresh.
    expect(listCalls('/home/ana', 'local')).toBe(before);

    await actions.downloadInto(remote, [dir('only')], '/var/www', '/home/ana/');
    expect(calls).toHaveLength(2);
    expect(toastTexts(toasts)).toHaveLength(2);
  });

  it('asks for the folder when the setting says so, and a cancelled picker starts nothing', async () => {
    const world = BASE();
    const { host, remote, actions, calls, listCalls } = await setup(world);
    TestBed.inject(SettingsStore).update({ askDownloadDir: true });

    world.picked = null;
    expect(await actions.download(remote, file('a.txt'))).toBe(false);
    expect(calls).toEqual([]);
    expect(host.callsTo('plugin:dialog|open').map((call) => call.args)).toEqual([
      { options: { directory: true, multiple: false, defaultPath: '/home/ana' } },
    ]);

    world.picked = '/mnt/usb';
    const before = listCalls('/home/ana', 'local');
    expect(await actions.download(remote, file('a.txt'))).toBe(true);
    expect(calls.map((call) => call.localPath)).toEqual(['/mnt/usb/a.txt']);
    expect(listCalls('/home/ana', 'local')).toBe(before);
  });

  it('refreshes the local folder after a single download only when it succeeded', async () => {
    const { remote, actions, listCalls, failTransfers } = await setup(BASE());
    const before = listCalls('/home/ana', 'local');
    expect(await actions.download(remote, file('a.txt'), false)).toBe(true);
    expect(listCalls('/home/ana', 'local')).toBe(before + 1);
    failTransfers(() => false);
    expect(await actions.download(remote, file('a.txt'), false)).toBe(false);
    expect(listCalls('/home/ana', 'local')).toBe(before + 1);
    expect(await actions.download(remote, dir('logs'), false)).toBe(false);
  });
});

describe('FileActions download targets', () => {
  const TAKEN = (): World => ({
    local: disk({
      '/': FOLDER,
      '/home': FOLDER,
      '/home/ana': FOLDER,
      '/home/ana/a.txt': { isDir: false, mtime: 300, text: 'mine' },
      '/home/ana/a (2).txt': { isDir: false },
      '/home/ana/b.txt': { isDir: false },
      '/home/ana/c.txt': { isDir: false },
      '/home/ana/logs': FOLDER,
    }),
    remote: disk({
      '/': FOLDER,
      '/srv': FOLDER,
      '/srv/app': FOLDER,
      '/srv/app/a.txt': { isDir: false },
      ...Object.fromEntries(
        ['a.txt', 'b.txt', 'c.txt', 'd.txt', 'logs'].map((name) => [
          `/srv/${name}`,
          { isDir: false, mtime: 200, text: 'theirs' },
        ]),
      ),
    }),
  });
  const four = ['a.txt', 'b.txt', 'c.txt', 'd.txt'].map(file);
  const targets = (calls: QueueCall[]) => calls.map((call) => [call.remotePath, call.localPath, call.name]);

  it('asks before replacing a local file: keep both goes beside it, "Écraser tout" settles the rest', async () => {
    const { remote, actions, calls, overwrite } = await setup(TAKEN());
    const asked = answerOverwrites(overwrite, ['keep-both', 'overwrite-all']);
    await actions.downloadMany(remote, four, '/srv');
    expect(targets(calls)).toEqual([
      ['/srv/a.txt', '/home/ana/a (3).txt', 'a (3).txt'],
      ['/srv/b.txt', '/home/ana/b.txt', 'b.txt'],
      ['/srv/c.txt', '/home/ana/c.txt', 'c.txt'],
      ['/srv/d.txt', '/home/ana/d.txt', 'd.txt'],
    ]);
    expect(asked.map((request) => request.name)).toEqual(['a.txt', 'b.txt']);
    expect(asked[0]).toMatchObject({
      batch: true,
      canKeepBoth: true,
      remoteNewer: true,
      sides: {
        target: 'Local : version actuelle (sera remplacée)',
        source: 'Serveur : ce que tu télécharges',
        targetColumn: 'Local (actuel)',
        sourceColumn: 'Serveur (à télécharger)',
      },
      remote: { exists: true, mtime: 300 },
      local: { exists: true, mtime: 200 },
    });
    expect(await asked[0].loadDiff!()).toEqual([
      { type: 'del', text: 'mine' },
      { type: 'add', text: 'theirs' },
    ]);
  });

  it('skips on "Ignorer", then every replacement after "Ignorer tout"; a single download asks alone', async () => {
    const { remote, actions, calls, overwrite } = await setup(TAKEN());
    const asked = answerOverwrites(overwrite, ['cancel', 'skip-all', 'overwrite']);
    await actions.downloadMany(remote, four, '/srv');
    expect(targets(calls)).toEqual([['/srv/d.txt', '/home/ana/d.txt', 'd.txt']]);
    expect(asked).toHaveLength(2);

    remote.selectNames([]);
    await remote.listDir('/srv');
    expect(await actions.download(remote, file('c.txt'))).toBe(true);
    expect(asked.at(-1)).toMatchObject({ name: 'c.txt', batch: false });
    expect(calls.at(-1)?.localPath).toBe('/home/ana/c.txt');
  });

  it('never sends two files onto one local path: same names from two folders, or a download under way', async () => {
    const world = TAKEN();
    const { remote, actions, calls, overwrite, inUse } = await setup(world);
    const asked = answerOverwrites(overwrite, []);
    inUse.push('/home/ana/d.txt');
    await actions.downloadFiles(
      remote,
      [
        { remotePath: '/srv/app/a.txt', name: 'a.txt' },
        { remotePath: '/srv/d.txt', name: 'd.txt' },
        { remotePath: '/srv/other/d.txt', name: 'd.txt' },
      ],
      '/tmp',
    );
    expect(targets(calls)).toEqual([
      ['/srv/app/a.txt', '/tmp/a.txt', 'a.txt'],
      ['/srv/d.txt', '/tmp/d.txt', 'd.txt'],
      ['/srv/other/d.txt', '/tmp/d (2).txt', 'd (2).txt'],
    ]);
    await actions.downloadFiles(remote, [{ remotePath: '/srv/d.txt', name: 'd.txt' }], '/home/ana');
    expect(calls.at(-1)?.localPath).toBe('/home/ana/d (2).txt');
    expect(asked).toEqual([]);
  });

  it('keeps a file beside a local folder of its name only when the user agrees', async () => {
    const { remote, actions, calls } = await setup(TAKEN());
    const replies = [true, false];
    const confirm = vi.spyOn(TestBed.inject(DialogService), 'confirm').mockImplementation(async () => replies.shift()!);
    await actions.downloadMany(remote, [file('logs')], '/srv');
    await actions.downloadMany(remote, [file('logs')], '/srv');
    expect(confirm.mock.calls[0][0]).toMatchObject({
      title: '« logs » existe déjà',
      confirmLabel: 'Garder les deux',
    });
    expect(targets(calls)).toEqual([['/srv/logs', '/home/ana/logs (2)', 'logs (2)']]);
  });
});

describe('FileActions upload plan', () => {
  const SITE = (): World => ({
    local: disk({
      '/': FOLDER,
      '/home': FOLDER,
      '/home/ana': FOLDER,
      '/home/ana/site': FOLDER,
      '/home/ana/site/css': FOLDER,
      '/home/ana/site/css/app.css': { isDir: false },
      '/home/ana/site/locked': FOLDER,
      '/home/ana/site/locked/secret.txt': { isDir: false },
      '/home/ana/site/broken': FOLDER,
      '/home/ana/site/broken/lost.txt': { isDir: false },
      '/home/ana/site/.env': { isDir: false },
      '/home/ana/site/index.html': { isDir: false, mtime: 100, text: 'a\nc' },
    }),
    remote: disk({
      '/': FOLDER,
      '/srv': FOLDER,
      '/srv/site': FOLDER,
      '/srv/site/index.html': { isDir: false, mtime: 200, text: 'a\nb' },
    }),
    unlistable: ['/home/ana/site/broken'],
    unmakeable: ['/srv/site/locked'],
  });

  it('walks folders depth first, reuses the remote twin, skips a branch it cannot make, asks before overwriting', async () => {
    const { host, remote, actions, calls, toasts, overwrite, listCalls } = await setup(SITE());
    const asked = answerOverwrites(overwrite, ['overwrite']);
    const before = listCalls('/srv');

    const sent = await actions.uploadInto(remote, [
      { localPath: '/home/ana/site', remotePath: '/srv/site', name: 'site', isDir: true },
    ]);

    expect(sent).toBe(true);
    expect(host.callsTo('sftp_mkdir').map((call) => (call.args as { path: string }).path)).toEqual([
      '/srv/site/broken',
      '/srv/site/css',
      '/srv/site/locked',
    ]);
    expect(calls.map((call) => [call.kind, call.localPath, call.remotePath])).toEqual([
      ['upload', '/home/ana/site/css/app.css', '/srv/site/css/app.css'],
      ['upload', '/home/ana/site/.env', '/srv/site/.env'],
      ['upload', '/home/ana/site/index.html', '/srv/site/index.html'],
    ]);
    expect(toastTexts(toasts)).toEqual([
      {
        kind: 'error',
        message: 'Échec de l’envoi du dossier « locked »',
        detail: TestBed.inject(I18nService).errorText('VELMAR_ERR:mkdir\u001f/srv/site/locked : Failure: disk full'),
      },
    ]);
    expect(asked).toHaveLength(1);
    expect(asked[0]).toMatchObject({
      name: 'index.html',
      batch: true,
      remoteNewer: true,
      remote: { exists: true, isDir: false, mtime: 200 },
      local: { exists: true, isDir: false, mtime: 100 },
    });
    expect(await asked[0].loadDiff?.()).toEqual([
      { type: 'ctx', text: 'a' },
      { type: 'del', text: 'b' },
      { type: 'add', text: 'c' },
    ]);
    expect(listCalls('/srv')).toBe(before + 1);
  });

  it('leaves a file out unless the answer is "overwrite", and refreshes nothing when no upload succeeded', async () => {
    const { remote, actions, calls, overwrite, listCalls, failTransfers } = await setup(SITE());
    answerOverwrites(overwrite, ['cancel']);
    failTransfers(() => false);
    const before = listCalls('/srv');
    const sent = await actions.uploadMany(remote, [
      { localPath: '/home/ana/site/index.html', remotePath: '/srv/site/index.html', name: 'index.html', isDir: false },
      { localPath: '/home/ana/site/.env', remotePath: '/srv/site/.env', name: '.env', isDir: false },
    ]);
    expect(sent).toBe(false);
    expect(calls.map((call) => call.name)).toEqual(['.env']);
    expect(listCalls('/srv')).toBe(before);
  });

  it.each<[string, OverwriteAnswer, string[]]>([
    [
      '"Écraser tout" sends every file that exists without asking again',
      'overwrite-all',
      ['app.css', '.env', 'index.html'],
    ],
    ['"Ignorer tout" leaves every file that exists without asking again', 'skip-all', ['app.css']],
  ])('in a folder upload, %s', async (_case, answer, sentNames) => {
    const world = SITE();
    world.remote = disk({
      '/': FOLDER,
      '/srv': FOLDER,
      '/srv/site': FOLDER,
      '/srv/site/.env': { isDir: false, mtime: 50 },
      '/srv/site/index.html': { isDir: false, mtime: 200, text: 'a\nb' },
    });
    const { remote, actions, calls, overwrite } = await setup(world);
    const asked = answerOverwrites(overwrite, [answer]);
    await actions.uploadInto(remote, [
      { localPath: '/home/ana/site', remotePath: '/srv/site', name: 'site', isDir: true },
    ]);
    expect(asked.map((request) => [request.name, request.batch])).toEqual([['.env', true]]);
    expect(calls.map((call) => call.name)).toEqual(sentNames);
  });

  it('asks a single file alone, without the "for all" answers', async () => {
    const { remote, actions, overwrite } = await setup(SITE());
    const asked = answerOverwrites(overwrite, ['overwrite']);
    await actions.uploadInto(remote, [
      { localPath: '/home/ana/site/index.html', remotePath: '/srv/site/index.html', name: 'index.html', isDir: false },
    ]);
    expect(asked.map((request) => request.batch)).toEqual([false]);
  });

  it('sends a local folder given by its path into a remote folder', async () => {
    const { remote, actions, calls } = await setup(SITE());
    expect(await actions.uploadPathWithGuard(remote, '/home/ana/site/css', '/srv')).toBe(true);
    expect(calls.map((call) => call.remotePath)).toEqual(['/srv/css/app.css']);
  });
});

describe('FileActions overwrite check', () => {
  const HERE = (): World => ({
    local: disk({
      '/': FOLDER,
      '/home': FOLDER,
      '/home/ana': FOLDER,
      '/home/ana/x.bin': { isDir: false, mtime: 300, text: 'bin\u0000ary' },
      '/home/ana/y.txt': { isDir: false },
    }),
    remote: disk({
      '/': FOLDER,
      '/srv': FOLDER,
      '/srv/x.bin': { isDir: false, mtime: 200, text: 'text' },
      '/srv/y.txt': { isDir: false, mtime: 200, text: 'y' },
      '/srv/dir': FOLDER,
    }),
    unstatable: ['/home/ana/y.txt'],
  });

  it.each<[string, Partial<ConnectRequest>, string, boolean]>([
    ['an SFTP server looks the file up', {}, 'sftp_stat', true],
    ['a read-only SFTP server does not', { protection: 'readonly' }, 'sftp_stat', false],
    ['an FTP server does not', { protocol: 'ftp', port: 21 }, 'ftp_stat', false],
  ])('%s', async (_case, request, statCommand, checked) => {
    const { host, remote, actions, calls, overwrite } = await setup(HERE(), request);
    const asked = answerOverwrites(overwrite, ['overwrite']);
    expect(await actions.uploadWithGuard(remote, '/home/ana/x.bin', '/srv/x.bin', 'x.bin')).toBe(true);
    expect(host.callsTo(statCommand).length > 0).toBe(checked);
    expect(asked.length).toBe(checked ? 1 : 0);
    expect(calls.map((call) => call.remotePath)).toEqual(['/srv/x.bin']);
  });

  it('gives no diff for a binary side, counts an unreadable local file as empty and old, lets folders pass', async () => {
    const { remote, actions, overwrite } = await setup(HERE());
    const asked = answerOverwrites(overwrite, ['cancel', 'cancel']);
    expect(await actions.confirmOverwrite(remote, '/home/ana/x.bin', '/srv/x.bin', 'x.bin')).toBe(false);
    expect(asked[0].remoteNewer).toBe(false);
    expect(await asked[0].loadDiff?.()).toBeNull();

    expect(await actions.confirmOverwrite(remote, '/home/ana/y.txt', '/srv/y.txt', 'y.txt')).toBe(false);
    expect(asked[1]).toMatchObject({
      remoteNewer: false,
      local: { exists: true, isDir: false, size: 0, mtime: 0 },
    });
    expect(await asked[1].loadDiff?.()).toBeNull();

    expect(await actions.confirmOverwrite(remote, '/home/ana/y.txt', '/srv/dir', 'dir')).toBe(true);
    expect(await actions.confirmOverwrite(remote, '/home/ana/y.txt', '/srv/new.txt', 'new.txt')).toBe(true);
    expect(asked).toHaveLength(2);
  });

  it('takes a look-up that failed for "do not know": the upload and the download ask, and skip unless told', async () => {
    const world = HERE();
    world.unstatable = ['/srv/x.bin', '/home/ana/x.bin'];
    const { remote, actions, calls, overwrite } = await setup(world);
    const asked = answerOverwrites(overwrite, ['cancel', 'cancel', 'overwrite']);
    expect(await actions.uploadWithGuard(remote, '/home/ana/y.txt', '/srv/x.bin', 'x.bin')).toBe(false);
    expect(asked[0]).toMatchObject({ name: 'x.bin', remote: { exists: true, isDir: false, size: 0, mtime: 0 } });

    await actions.downloadMany(remote, [file('x.bin')], '/srv');
    expect(asked[1]).toMatchObject({ name: 'x.bin', remote: { exists: true, isDir: false, size: 0, mtime: 0 } });
    expect(calls).toEqual([]);

    expect(await actions.uploadWithGuard(remote, '/home/ana/y.txt', '/srv/x.bin', 'x.bin')).toBe(true);
    expect(calls.map((call) => call.remotePath)).toEqual(['/srv/x.bin']);
  });
});

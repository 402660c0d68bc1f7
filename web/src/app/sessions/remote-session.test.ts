import { describe, expect, it, vi } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { DialogService } from '../core/dialogs/dialog-service';
import { ActivityJournal } from '../core/journal/activity-journal';
import { I18nService } from '../core/i18n/i18n.service';
import { TAB_SESSION_ID } from '../core/session-scope';
import { ConnectFlow, KEY_CHANGED_BETWEEN_ATTEMPTS } from './connect-flow';
import type { ConnectRequest } from './connect-request';
import { isPermissionDenied } from './permission-denied';
import { READ_ONLY_REFUSAL, RemoteSession, SETTLE_DELAY_MS } from './remote-session';
import { readSnapshot } from './session-snapshot';
import { installFakeHost, type CommandAnswer, type FakeHost } from '../../testing/fake-host';

// As the back end marks an SFTP refusal for lack of rights.
const DENIED = (code: string, path: string) =>
  `VELMAR_ERR:permission_denied\u001fVELMAR_ERR:${code}\u001f${path} : Permission denied: Permission denied`;
const ID = 'u@h:22#1';
const REQUEST: ConnectRequest = { host: 'h', port: 22, user: 'u', authMethod: 'password', password: 'pw' };

interface Setup {
  host: FakeHost;
  session: RemoteSession;
}

function start(answer: CommandAnswer): Setup {
  const host = installFakeHost((cmd, args) => {
    if (cmd === 'sftp_active_connections') return [];
    return answer(cmd, args);
  });
  TestBed.configureTestingModule({ providers: [RemoteSession, { provide: TAB_SESSION_ID, useValue: 's1' }] });
  return { host, session: TestBed.inject(RemoteSession) };
}

/** A connected SFTP (or FTP) session whose other commands answer through `more`. */
async function connected(more: CommandAnswer = () => null, request: ConnectRequest = REQUEST): Promise<Setup> {
  const setup = start((cmd, args) => {
    if (cmd === 'sftp_connect') return ID;
    if (cmd === 'ftp_connect') return `ftps://${ID}`;
    if (cmd.endsWith('_list_dir') && args['path'] === '/') return [];
    return more(cmd, args);
  });
  await setup.session.connect(request);
  return setup;
}

async function failure(work: Promise<unknown>): Promise<unknown> {
  try {
    await work;
  } catch (error) {
    return error;
  }
  throw new Error('expected a failure');
}

describe('isPermissionDenied', () => {
  it.each<[string, string, boolean]>([
    ['an SFTP refusal', DENIED('mkdir', '/srv/x'), true],
    [
      'a recursive removal refused',
      "VELMAR_ERR:permission_denied\u001fSuppression impossible : rm: cannot remove '/srv/r/f': Permission denied",
      true,
    ],
    [
      'a chmod refused',
      "VELMAR_ERR:permission_denied\u001fchmod impossible : chmod: changing permissions of '/srv/r': Operation not permitted",
      true,
    ],
    [
      'the same words without the mark',
      "Suppression impossible : rm: cannot remove '/srv/r/f': Permission denied",
      false,
    ],
    ['an SFTP status without the mark', 'VELMAR_ERR:mkdir\u001f/srv/x : Permission denied: Permission denied', false],
    ['a path holding the words', 'VELMAR_ERR:rename\u001f/srv/permission-denied : No such file: No such file', false],
    [
      'a path named like the code',
      'VELMAR_ERR:mkdir\u001f/srv/VELMAR_ERR:permission_denied : Failure: disk full',
      false,
    ],
    ['a time-out', 'VELMAR_ERR:mkdir\u001f/srv/x : Timeout', false],
    ['a French sentence', 'Serveur en lecture seule : action refusée.', false],
  ])('%s', (_case, text, denied) => {
    expect(isPermissionDenied(text)).toBe(denied);
  });
});

describe('RemoteSession connection flow', () => {
  it('asks before trusting an unknown key, retries with it, and lands in "/" when the home folder fails', async () => {
    const setup = start((cmd, args) => {
      if (cmd === 'sftp_connect') {
        if (args['acceptNewKey'] === 'SHA256:abc') return ID;
        throw 'VELMAR_UNKNOWN_KEY:SHA256:abc';
      }
      if (cmd === 'sftp_list_dir' && args['path'] === '/') return [{ name: 'etc', is_dir: true, size: 0 }];
      throw 'VELMAR_ERR:read_dir\u001f/home/u : No such file: No such file';
    });
    const dialogs = TestBed.inject(DialogService);
    const flow = TestBed.inject(ConnectFlow);
    const done = flow.connectSessionWithTrust(setup.session, REQUEST);
    await expect.poll(() => dialogs.state()?.title).toBe('Serveur inconnu');
    expect(dialogs.state()?.kind === 'confirm' && dialogs.state()?.message).toContain('SHA256:abc');
    dialogs.settle(true);
    await done;

    const attempts = setup.host.callsTo('sftp_connect').map((call) => call.args as Record<string, unknown>);
    expect(attempts.map((args) => args['acceptNewKey'])).toEqual([null, 'SHA256:abc']);
    expect(attempts[0]['attemptId']).toMatch(/^connect-\d+-[0-9a-z]{1,6}$/);
    expect(setup.session.connectionId()).toBe(ID);
    expect(setup.session.currentPath()).toBe('/');
    expect(setup.session.error()).toBeNull();
    expect(readSnapshot('s1')).toMatchObject({ id: ID, protocol: 'sftp', host: 'h', path: '/' });
    sessionStorage.clear();
  });

  it('refusing the key leaves the tab disconnected without an error', async () => {
    const setup = start(() => {
      throw 'VELMAR_UNKNOWN_KEY:SHA256:abc';
    });
    const dialogs = TestBed.inject(DialogService);
    const done = TestBed.inject(ConnectFlow).connectSessionWithTrust(setup.session, REQUEST);
    await expect.poll(() => dialogs.state()).not.toBeNull();
    dialogs.settle(false);
    await done;
    expect(setup.host.callsTo('sftp_connect').length).toBe(1);
    expect(setup.session.connectionId()).toBeNull();
    expect(setup.session.error()).toBeNull();
  });

  it('gives up when the key changes between the two attempts', async () => {
    let attempt = 0;
    const setup = start(() => {
      throw `VELMAR_UNKNOWN_KEY:SHA256:key${++attempt}`;
    });
    const dialogs = TestBed.inject(DialogService);
    const done = TestBed.inject(ConnectFlow).connectSessionWithTrust(setup.session, REQUEST);
    await expect.poll(() => dialogs.state()).not.toBeNull();
    dialogs.settle(true);
    await done;
    expect(setup.session.error()).toBe(KEY_CHANGED_BETWEEN_ATTEMPTS);
    expect(setup.session.pendingKey()).toBeNull();
  });

  it.each<[string, string, string | null]>([
    ['a cancelled attempt shows nothing', 'VELMAR_CANCELLED', null],
    [
      'a coded failure is decoded',
      'VELMAR_ERR:auth_password\u001fmot de passe refusé',
      'Authentification refusée (mot de passe) : mot de passe refusé',
    ],
    ['a changed key is shown as it came', 'La clé du serveur a changé (ligne 3 de ~/.ssh/known_hosts).', null],
  ])('%s', async (_case, thrown, shown) => {
    const setup = start(() => {
      throw thrown;
    });
    await setup.session.connect(REQUEST);
    expect(setup.session.error()).toBe(shown ?? (thrown === 'VELMAR_CANCELLED' ? null : thrown));
    expect(setup.session.attemptId()).toBeNull();
    expect(setup.session.connectionId()).toBeNull();
  });

  it('turns settled on only 900 ms after connecting', async () => {
    vi.useFakeTimers();
    const { session } = await connected();
    vi.advanceTimersByTime(SETTLE_DELAY_MS - 1);
    expect(session.settled()).toBe(false);
    vi.advanceTimersByTime(1);
    expect(session.settled()).toBe(true);
    vi.useRealTimers();
    sessionStorage.clear();
  });

  it('forgets the connection on "connection:idle-closed" for its own id only, keeping host and protocol', async () => {
    const { session } = await connected();
    const left: string[] = [];
    session.onLeaving((reason) => left.push(reason));
    window.__velmarEvent?.('connection:idle-closed', 'other@h:22#9');
    expect(session.connectionId()).toBe(ID);
    window.__velmarEvent?.('connection:idle-closed', ID);
    expect(left).toEqual(['idle']);
    expect(session.connectionId()).toBeNull();
    expect(session.error()).toBe('Session fermée pour inactivité.');
    expect(session.host()).toBe('h');
    expect(readSnapshot('s1')).toBeNull();
  });

  /** A session on a server holding `folders`, whose connection ids count up from #1. */
  function serverWith(folders: readonly string[]): Setup {
    let connects = 0;
    return start((cmd, args) => {
      if (cmd === 'sftp_connect') return `${(args['user'] as string) ?? 'u'}@h:22#${++connects}`;
      if (cmd !== 'sftp_list_dir') return null;
      const path = String(args['path']);
      if (path === '/' || folders.includes(path)) return [];
      throw `${path} : No such file: No such file`;
    });
  }

  it.each<[string, string[], string]>([
    ['the folder it left', ['/srv', '/srv/app', '/srv/app/logs'], '/srv/app/logs'],
    ['its nearest parent still there', ['/srv', '/srv/app/logs'], '/srv'],
    ['"/" when nothing of it is left', ['/srv/app/logs'], '/'],
  ])('after a lost connection, reconnecting lands in %s', async (_case, folders, landing) => {
    const { session } = serverWith(folders);
    await session.connect(REQUEST);
    await session.listDir('/srv/app/logs');
    expect(session.currentPath()).toBe('/srv/app/logs');
    window.__velmarEvent?.('connection:lost', 'u@h:22#1');
    expect(session.connectionId()).toBeNull();
    // The folder disappears while the user is away, but for the parents the case keeps.
    folders.splice(0, folders.length, ...folders.filter((path) => path !== '/srv/app/logs' || landing === path));
    await session.connect(REQUEST);
    expect(session.connectionId()).toBe('u@h:22#2');
    expect(session.currentPath()).toBe(landing);
  });

  it.each<[string, ConnectRequest, string[], string | Error, string, string[]]>([
    ['SFTP: /home/<user> first', REQUEST, ['/home/u', '/srv/u'], '/srv/u', '/home/u', ['/home/u']],
    ['SFTP: the server’s home when /home/<user> fails', REQUEST, ['/srv/u'], '/srv/u', '/srv/u', ['/home/u', '/srv/u']],
    [
      'SFTP: "/" when the home cannot be read',
      REQUEST,
      [],
      new Error('Dossier personnel introuvable'),
      '/',
      ['/home/u', '/'],
    ],
    ['SFTP: "/" when the home is not listed', REQUEST, [], '/root', '/', ['/home/u', '/root', '/']],
    ['SFTP: no second try of /home/<user>', REQUEST, [], '/home/u', '/', ['/home/u', '/']],
    ['FTP: the folder the login was put in', { ...REQUEST, protocol: 'ftp' }, ['/pub'], '/pub', '/pub', ['/pub']],
    ['FTP: "/" listed once when PWD says "/"', { ...REQUEST, protocol: 'ftp' }, [], '/', '/', ['/']],
  ])('lands, with no anchor: %s', async (_case, request, folders, home, landing, listed) => {
    const setup = start((cmd, args) => {
      if (cmd === 'sftp_connect') return ID;
      if (cmd === 'ftp_connect') return `ftp://${ID}`;
      if (cmd.endsWith('_home_dir')) {
        if (home instanceof Error) throw home.message;
        return home;
      }
      if (!cmd.endsWith('_list_dir')) return null;
      const path = String(args['path']);
      if (path === '/' || folders.includes(path)) return [];
      throw `VELMAR_ERR:read_dir\u001f${path} : No such file`;
    });
    await setup.session.connect(request);
    const prefix = request.protocol === 'ftp' ? 'ftp' : 'sftp';
    expect(setup.host.callsTo(`${prefix}_list_dir`).map((c) => (c.args as { path: string }).path)).toEqual(listed);
    expect(setup.session.currentPath()).toBe(landing);
    expect(setup.session.error()).toBeNull();
    sessionStorage.clear();
  });

  it('lands as usual on another account after a lost connection', async () => {
    const { session, host } = serverWith(['/srv', '/home/other']);
    await session.connect(REQUEST);
    await session.listDir('/srv');
    window.__velmarEvent?.('connection:lost', 'u@h:22#1');
    const before = host.callsTo('sftp_list_dir').length;
    await session.connect({ ...REQUEST, user: 'other' });
    expect(
      host
        .callsTo('sftp_list_dir')
        .slice(before)
        .map((c) => (c.args as { path: string }).path),
    ).toEqual(['/home/other']);
    expect(session.currentPath()).toBe('/home/other');
  });
});

describe('RemoteSession writes', () => {
  it('routes an FTPS session to the "ftp_" commands and refuses file creation without sending anything', async () => {
    const { session, host } = await connected(() => null, { ...REQUEST, protocol: 'ftps' });
    expect(host.callsTo('ftp_list_dir').length).toBe(1);
    const refusal = 'Création de fichier disponible en SFTP uniquement.';
    expect(TestBed.inject(I18nService).errorText(await failure(session.createFile('/x')))).toBe(refusal);
    await session.disconnect();
    expect(host.callsTo('ftp_disconnect').length).toBe(1);
    expect(host.calls.some((call) => call.cmd === 'sftp_create_file')).toBe(false);
  });

  it('refuses every write on a read-only server before sending, one journal entry each', async () => {
    const { session, host } = await connected(() => null, { ...REQUEST, protection: 'readonly' });
    const sent = host.calls.length;
    for (const work of [
      session.createDir('/a'),
      session.createFile('/b'),
      session.removeEntry('/c', false),
      session.renameEntry('/d', '/e'),
      session.chmod('/f', '644', false),
    ]) {
      expect(await failure(work)).toBe(READ_ONLY_REFUSAL);
    }
    expect(host.calls.length).toBe(sent);
    const refusals = TestBed.inject(ActivityJournal)
      .entries()
      .filter((entry) => entry.kind === 'error');
    expect(refusals.map((entry) => entry.detail)).toEqual([
      'permissions : lecture seule',
      'renommage : lecture seule',
      'suppression : lecture seule',
      'création de fichier : lecture seule',
      'mkdir : lecture seule',
    ]);
  });

  it("journals a failed write in the words the page shows, not the back end's code", async () => {
    const { session } = await connected((cmd) => {
      if (cmd === 'sftp_mkdir') throw 'VELMAR_ERR:mkdir\u001f/srv/x : Failure: disk full';
      return null;
    });
    await failure(session.createDir('/srv/x'));
    expect(TestBed.inject(ActivityJournal).entries()[0]).toMatchObject({
      kind: 'mkdir',
      target: '/srv/x',
      detail: 'Création impossible : /srv/x : Failure: disk full',
      ok: false,
    });
  });

  it('removes a folder with the recursive command, and probes once after a failed listing', async () => {
    const { session, host } = await connected((cmd) => {
      if (cmd === 'sftp_list_dir') throw 'VELMAR_ERR:read_dir\u001f/x : Failure: gone';
      return null;
    });
    await session.removeEntry('/srv/old', true);
    expect(host.callsTo('sftp_remove_all')[0].args).toEqual({ connectionId: ID, path: '/srv/old' });
    expect(host.callsTo('sftp_remove').length).toBe(0);
    const probes = host.callsTo('sftp_probe').length;
    await session.listDir('/x');
    expect(
      host
        .callsTo('sftp_probe')
        .slice(probes)
        .map((call) => call.args),
    ).toEqual([{ connectionId: ID }]);
  });

  it('retries a denied rename through sudo, and a decline gives back the first error', async () => {
    let decline = false;
    const { session, host } = await connected((cmd) => {
      if (cmd === 'sftp_rename') throw DENIED('rename', '/etc/a');
      if (cmd === 'sftp_sudo' && decline) throw 'VELMAR_SUDO_CANCELLED';
      return null;
    });
    await session.renameEntry('/etc/a', '/etc/b');
    expect(host.callsTo('sftp_sudo')[0].args).toEqual({
      connectionId: ID,
      op: 'rename',
      path: '/etc/a',
      path2: '/etc/b',
    });

    decline = true;
    expect(await failure(session.renameEntry('/etc/a', '/etc/b'))).toBe(DENIED('rename', '/etc/a'));
  });

  it.each<[string, string, (session: RemoteSession) => Promise<unknown>, string]>([
    ['a folder made', 'sftp_mkdir', (session) => session.createDir('/etc/new'), '/etc/new'],
    ['a rename', 'sftp_rename', (session) => session.renameEntry('/etc/a', '/etc/b'), '/etc/a'],
    ['a chmod', 'sftp_chmod', (session) => session.chmod('/etc/x', '0700', false), '/etc/x'],
  ])('journals %s that went through sudo once, as "sudo"', async (_case, command, work, path) => {
    const { session } = await connected((cmd) => {
      if (cmd === command) throw DENIED('mkdir', path);
      return null;
    });
    await work(session);
    const lines = TestBed.inject(ActivityJournal)
      .entries()
      .filter((entry) => entry.kind !== 'connect');
    expect(lines.map((entry) => [entry.target, entry.detail, entry.ok])).toEqual([[path, 'sudo', true]]);
  });

  it('sends the mode as the second path of a recursive chmod', async () => {
    const { session, host } = await connected((cmd) => {
      if (cmd === 'sftp_chmod')
        throw "VELMAR_ERR:permission_denied\u001fchmod impossible : chmod: changing permissions of '/etc': Operation not permitted";
      return null;
    });
    await session.chmod('/etc', '0755', true);
    expect(host.callsTo('sftp_sudo')[0].args).toEqual({ connectionId: ID, op: 'chmod_r', path: '/etc', path2: '0755' });
  });

  it.each<[string, string, CommandAnswer, (session: RemoteSession) => Promise<unknown>]>([
    [
      'a failure whose path holds the words',
      'SFTP',
      (cmd) => {
        if (cmd === 'sftp_mkdir') throw 'VELMAR_ERR:mkdir\u001f/srv/denied : No such file: No such file';
        return null;
      },
      (session) => session.createDir('/srv/denied'),
    ],
    [
      'a module request',
      'SFTP',
      (cmd) => {
        if (cmd === 'sftp_mkdir') throw DENIED('mkdir', '/etc/m');
        return null;
      },
      (session) => session.moduleMkdir('/etc/m'),
    ],
    [
      'an FTP session',
      'FTP',
      (cmd) => {
        if (cmd === 'ftp_mkdir') throw DENIED('mkdir', '/etc/m');
        return null;
      },
      (session) => session.createDir('/etc/m'),
    ],
  ])('never escalates %s', async (_case, kind, answer, work) => {
    const request = kind === 'FTP' ? { ...REQUEST, protocol: 'ftp' as const } : REQUEST;
    const { session, host } = await connected(answer, request);
    await failure(work(session));
    expect(host.calls.filter((call) => call.cmd.startsWith('sftp_sudo'))).toEqual([]);
  });

  it('collects denied writes of nested groups and replays them once, at the end of the outer group', async () => {
    const { session, host } = await connected((cmd, args) => {
      if (cmd === 'sftp_rename') throw DENIED('rename', String(args['from']));
      if (cmd === 'sftp_sudo_batch') {
        const tasks = args['tasks'] as { path: string }[];
        return tasks.map((task, index) => ({ path: task.path, ok: index === 0, error: index === 0 ? null : 'non' }));
      }
      return null;
    });
    let failed = 0;
    await session.runBatch(async () => {
      for (const name of ['a', 'b']) await session.renameEntry(`/etc/${name}`, `/tmp/${name}`).catch(() => failed++);
      await session.runBatch(async () => {
        await session.renameEntry('/etc/c', '/tmp/c').catch(() => failed++);
      });
      expect(host.callsTo('sftp_sudo_batch').length).toBe(0);
    });
    expect(failed).toBe(3);
    expect(host.callsTo('sftp_sudo').length).toBe(0);
    const batches = host.callsTo('sftp_sudo_batch');
    expect(batches.length).toBe(1);
    expect((batches[0].args as { tasks: unknown }).tasks).toEqual([
      { op: 'rename', path: '/etc/a', path2: '/tmp/a' },
      { op: 'rename', path: '/etc/b', path2: '/tmp/b' },
      { op: 'rename', path: '/etc/c', path2: '/tmp/c' },
    ]);
    expect([...session.batchRecovered()]).toEqual(['/etc/a']);
  });
});

import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ActivityJournal } from '../../core/journal/activity-journal';
import { TAB_SESSION_ID } from '../../core/session-scope';
import { SettingsStore } from '../../core/settings/settings-store';
import { ToastCenter } from '../../core/toasts/toast-center';
import type { ConnectRequest, Protocol } from '../../sessions/connect-request';
import type { StatResult } from '../../sessions/directory-listing';
import { RemoteSession } from '../../sessions/remote-session';
import { installFakeHost, type FakeHost } from '../../../testing/fake-host';
import { TransferQueue, VERIFY_MAX_BYTES } from './transfer-queue';
import type { TransferRecord } from '../transfers/transfer-record';
import { statusText } from '../transfers/transfer-row';

const NO_TOOL = "Le serveur n'a ni sha256sum ni shasum : vérification impossible.";
const TRANSFER_COMMANDS = new Set([
  'sftp_upload',
  'sftp_download',
  'ftp_upload',
  'ftp_download',
  'sftp_transfer_remote',
]);

interface Run {
  readonly cmd: string;
  readonly args: Record<string, unknown>;
  resolve(bytes: number): void;
  reject(text: string): void;
}

/** The back end as the queue sees it: transfers run until the test ends them, stats and digests come from tables. */
class BackEnd {
  readonly running = new Map<string, Run>();
  readonly stats = new Map<string, StatResult | 'fail'>();
  readonly digests = new Map<string, string>();
  /** Stats of these paths wait until the test releases them. */
  readonly heldStats = new Map<string, () => void>();
  failRemovals = false;
  /** Cancels the back end ignores, as it does for a transfer that has not registered yet. */
  cancelsIgnored = 0;
  connectionNumber = 1;
  readonly host: FakeHost;

  constructor(label?: string) {
    this.host = installFakeHost((cmd, args) => this.#answer(cmd, args), label);
  }

  get connectionId(): string {
    return `u@h:22#${this.connectionNumber}`;
  }

  /** Ends the transfer with that command argument (its file name) or id. */
  finish(name: string, bytes: number): void {
    this.#take(name).resolve(bytes);
  }

  fail(name: string, text: string): void {
    this.#take(name).reject(text);
  }

  runOf(name: string): Run {
    const run = [...this.running.values()].find((candidate) => this.#names(candidate).includes(name));
    if (!run) throw new Error(`${name} is not running`);
    return run;
  }

  progress(name: string, transferred: number, total: number): void {
    const id = this.runOf(name).args['transferId'];
    window.__velmarEvent!('transfer:progress', { id, transferred, total });
  }

  sent(cmd: string): Record<string, unknown>[] {
    return this.host.callsTo(cmd).map((call) => call.args as Record<string, unknown>);
  }

  /** A run answers to its id, its paths, and the last component of its paths. */
  #names(run: Run): unknown[] {
    const paths = [run.args['remotePath'], run.args['localPath'], run.args['toPath']].filter(
      (path): path is string => typeof path === 'string',
    );
    return [run.args['transferId'], ...paths, ...paths.map((path) => path.slice(path.lastIndexOf('/') + 1))];
  }

  #take(name: string): Run {
    const run = this.runOf(name);
    this.running.delete(String(run.args['transferId']));
    return run;
  }

  async #answer(cmd: string, args: Record<string, unknown>): Promise<unknown> {
    if (TRANSFER_COMMANDS.has(cmd)) {
      return new Promise((resolve, reject) =>
        this.running.set(String(args['transferId']), { cmd, args, resolve, reject }),
      );
    }
    const path = String(args['path']);
    switch (cmd) {
      case 'sftp_active_connections':
        return [];
      case 'sftp_connect':
        return this.connectionId;
      case 'ftp_connect':
        return `ftp://${this.connectionId}`;
      case 'sftp_stat':
      case 'ftp_stat':
      case 'local_stat': {
        const held = this.heldStats.get(path);
        if (held) await new Promise<void>((release) => this.heldStats.set(path, release));
        const stat = this.stats.get(path) ?? { exists: true, isDir: false, size: 40, mtime: 1_700_000_000 };
        if (stat === 'fail') throw `VELMAR_ERR:stat\u001f${path} : Permission denied`;
        return stat;
      }
      case 'local_remove':
        if (this.failRemovals) throw `VELMAR_ERR:remove\u001f${path} : No such file or directory`;
        return null;
      case 'sftp_transfer_cancel':
        if (this.cancelsIgnored > 0) {
          this.cancelsIgnored--;
          return null;
        }
        this.running.get(String(args['transferId']))?.reject('VELMAR_CANCELLED');
        this.running.delete(String(args['transferId']));
        return null;
      case 'local_sha256':
      case 'sftp_sha256': {
        const digest = this.digests.get(`${cmd}:${path}`) ?? 'same';
        if (digest.startsWith('fail:')) throw digest.slice(5);
        return digest;
      }
      default:
        return cmd.endsWith('_list_dir') ? [] : null;
    }
  }
}

interface Options {
  protocol?: Protocol;
  protection?: string;
  parallel?: number;
  verify?: boolean;
  label?: string;
  session?: string;
  backEnd?: BackEnd;
}

interface Setup {
  back: BackEnd;
  queue: TransferQueue;
  remote: RemoteSession;
}

async function setup(options: Options = {}): Promise<Setup> {
  const back = options.backEnd ?? new BackEnd(options.label);
  TestBed.configureTestingModule({
    providers: [RemoteSession, TransferQueue, { provide: TAB_SESSION_ID, useValue: options.session ?? 's1' }],
  });
  TestBed.inject(SettingsStore).update({
    parallelTransfers: options.parallel ?? 4,
    verifyTransfers: options.verify ?? false,
  });
  const remote = TestBed.inject(RemoteSession);
  const request: ConnectRequest = {
    host: 'h',
    port: 22,
    user: 'u',
    protocol: options.protocol ?? 'sftp',
    protection: options.protection ?? null,
  };
  await remote.connect(request);
  return { back, queue: TestBed.inject(TransferQueue), remote };
}

const recordOf = (queue: TransferQueue, name: string): TransferRecord => {
  const record = queue.transfers().find((candidate) => candidate.name === name);
  if (!record) throw new Error(`no record ${name}`);
  return record;
};

/** Starts downloads of /srv/<name> into /dl/<name>. */
function download(queue: TransferQueue, ...names: string[]): Promise<boolean>[] {
  return names.map((name) => queue.download(`/srv/${name}`, `/dl/${name}`, name));
}

const journal = () => TestBed.inject(ActivityJournal).entries();
const toasts = () => TestBed.inject(ToastCenter).toasts();

afterEach(() => {
  sessionStorage.clear();
  vi.useRealTimers();
});

describe('TransferQueue slots', () => {
  it.each<[string, Protocol, number, number]>([
    ['an SFTP tab with parallelTransfers 12 runs 8', 'sftp', 12, 8],
    ['an SFTP tab with parallelTransfers 0 runs 1', 'sftp', 0, 1],
    ['an FTP tab always runs 1', 'ftp', 8, 1],
  ])('%s, and starts the next one when a slot frees', async (_case, protocol, parallel, slots) => {
    const { back, queue } = await setup({ protocol, parallel });
    const names = Array.from({ length: 10 }, (_, index) => `f${index}`);
    download(queue, ...names);
    await expect.poll(() => back.running.size).toBe(slots);
    expect(queue.runningCount()).toBe(slots);
    expect(queue.queuedCount()).toBe(10 - slots);
    expect([...back.running.values()].every((run) => run.cmd === `${protocol}_download`)).toBe(true);
    // Newest first in the list; started in the order asked.
    expect(queue.transfers()[0].name).toBe('f9');
    expect(recordOf(queue, 'f0').status).toBe('active');

    back.finish('f0', 40);
    await expect.poll(() => back.sent(`${protocol}_download`).length).toBe(slots + 1);
    expect(back.running.size).toBe(slots);
    expect(recordOf(queue, `f${slots}`).status).toBe('active');
  });

  it('shares the slots with server-to-server copies and any body run under withSlot', async () => {
    const { back, queue } = await setup({ parallel: 1 });
    let release!: (ok: boolean) => void;
    const held = queue.withSlot('other', () => new Promise<boolean>((resolve) => (release = resolve)));
    const copy = queue.bridge('v@k:22#7', '/src/c.bin', '/srv/c.bin', 'c.bin', 'k → h');
    download(queue, 'a');
    expect(recordOf(queue, 'c.bin').status).toBe('queued');
    release(true);
    expect(await held).toBe(true);
    await expect.poll(() => back.running.size).toBe(1);
    expect(back.runOf('/srv/c.bin').args).toMatchObject({
      fromConnection: 'v@k:22#7',
      fromPath: '/src/c.bin',
      toConnection: back.connectionId,
      toPath: '/srv/c.bin',
    });
    back.finish('/srv/c.bin', 12);
    expect(await copy).toBe(true);
    await expect.poll(() => back.running.size).toBe(1);
    expect(recordOf(queue, 'a').status).toBe('active');
  });
});

describe('TransferQueue endings', () => {
  it('cancels a waiting transfer at once without any command, and a running one through the back end', async () => {
    const { back, queue } = await setup({ parallel: 1 });
    const [first, second] = download(queue, 'a', 'b');
    await expect.poll(() => back.running.size).toBe(1);

    queue.cancel(recordOf(queue, 'b').id);
    expect(recordOf(queue, 'b').status).toBe('cancelled');
    expect(await second).toBe(false);
    expect(back.sent('sftp_transfer_cancel')).toEqual([]);

    queue.cancel(recordOf(queue, 'a').id);
    expect(await first).toBe(false);
    expect(back.sent('sftp_transfer_cancel')).toEqual([{ transferId: recordOf(queue, 'a').id }]);
    expect(recordOf(queue, 'a').status).toBe('cancelled');
    expect(journal()[0]).toMatchObject({ kind: 'cancel', target: '/srv/a', session: 's1' });
    // "b" never went out.
    expect(back.sent('sftp_download').map((args) => args['remotePath'])).toEqual(['/srv/a']);
  });

  it('asks again once a transfer cancelled before the back end knew it reports progress, and only once', async () => {
    const { back, queue } = await setup();
    const [done] = download(queue, 'a');
    await expect.poll(() => back.running.size).toBe(1);
    back.cancelsIgnored = 1;
    const id = recordOf(queue, 'a').id;
    queue.cancel(id);
    await expect.poll(() => back.sent('sftp_transfer_cancel')).toHaveLength(1);
    expect(recordOf(queue, 'a').status).toBe('active');

    back.progress('a', 10, 40);
    expect(await done).toBe(false);
    expect(recordOf(queue, 'a').status).toBe('cancelled');
    expect(back.sent('sftp_transfer_cancel')).toEqual([{ transferId: id }, { transferId: id }]);
  });

  it('repeats the cancel only once, however much progress follows', async () => {
    const { back, queue } = await setup();
    download(queue, 'a');
    await expect.poll(() => back.running.size).toBe(1);
    back.cancelsIgnored = 2;
    queue.cancel(recordOf(queue, 'a').id);
    back.progress('a', 10, 40);
    back.progress('a', 20, 40);
    back.progress('a', 30, 40);
    await expect.poll(() => back.sent('sftp_transfer_cancel')).toHaveLength(2);
  });

  it.each<[string, number, 'interrupted' | 'error']>([
    ['a download that fails after 10 bytes is interrupted', 10, 'interrupted'],
    ['a download that fails before any byte is a failure', 0, 'error'],
  ])('%s, with the decoded text, a failed journal entry and one probe', async (_case, bytes, status) => {
    const { back, queue } = await setup();
    const [done] = download(queue, 'a');
    await expect.poll(() => back.running.size).toBe(1);
    back.progress('a', 0, 40);
    if (bytes > 0) back.progress('a', bytes, 40);
    back.fail('a', 'VELMAR_ERR:read\u001f/srv/a : Connection reset');
    expect(await done).toBe(false);

    const record = recordOf(queue, 'a');
    expect(record.status).toBe(status);
    expect(record.error).toContain('/srv/a : Connection reset');
    expect(record.error).not.toContain('VELMAR_ERR');
    expect(journal()[0]).toMatchObject({ kind: 'download', target: '/srv/a', ok: false, detail: record.error });
    expect(back.sent('sftp_probe')).toEqual([{ connectionId: back.connectionId }]);
  });

  it('records a success with the byte count the back end returns and journals it', async () => {
    const { back, queue } = await setup();
    const [done] = [queue.upload('/home/u/a.txt', '/srv/a.txt', 'a.txt')];
    await expect.poll(() => back.running.size).toBe(1);
    expect(back.runOf('/srv/a.txt').args).toEqual({
      connectionId: back.connectionId,
      remotePath: '/srv/a.txt',
      localPath: '/home/u/a.txt',
      transferId: recordOf(queue, 'a.txt').id,
      resume: false,
    });
    back.finish('/srv/a.txt', 1234);
    expect(await done).toBe(true);
    expect(recordOf(queue, 'a.txt')).toMatchObject({ status: 'done', transferred: 1234 });
    expect(recordOf(queue, 'a.txt')).not.toHaveProperty('verify');
    expect(journal()[0]).toMatchObject({ kind: 'upload', target: '/srv/a.txt', detail: '1234 octets', ok: true });
  });

  it('refuses an upload to a read-only server before anything is sent, and needs a connection', async () => {
    const { back, queue, remote } = await setup({ protection: 'readonly' });
    const before = back.host.calls.length;
    expect(await queue.upload('/home/u/a', '/srv/a', 'a')).toBe(false);
    expect(queue.transfers()).toEqual([]);
    expect(remote.error()).toBe('Serveur en lecture seule : envoi refusé.');
    expect(journal()[0]).toMatchObject({
      kind: 'error',
      target: '/srv/a',
      detail: 'upload : lecture seule',
      ok: false,
    });
    expect(await queue.bridge('v@k:22#7', '/src/a', '/srv/a', 'a', 'k → h')).toBe(false);
    expect(back.host.calls.length).toBe(before);

    await remote.disconnect();
    expect(await queue.download('/srv/a', '/dl/a', 'a')).toBe(false);
    expect(queue.transfers()).toEqual([]);
  });

  it.each<[string, string, string, string]>([
    ['a cancelled copy', 'VELMAR_CANCELLED', 'cancelled', 'cancel'],
    ['a failed copy keeps the text as it came', 'VELMAR_ERR:write\u001fdisk full', 'error', 'error'],
  ])('server-to-server: %s', async (_case, thrown, status, kind) => {
    const { back, queue } = await setup();
    const copy = queue.bridge('v@k:22#7', '/src/c.bin', '/srv/c.bin', 'c.bin', 'k → h');
    await expect.poll(() => back.running.size).toBe(1);
    back.progress('/srv/c.bin', 5, 10);
    back.fail('/srv/c.bin', thrown);
    expect(await copy).toBe(false);
    expect(recordOf(queue, 'c.bin')).toMatchObject({ status, direction: 'remote', route: 'k → h' });
    if (status === 'error') expect(recordOf(queue, 'c.bin').error).toBe(thrown);
    expect(journal()[0]).toMatchObject({ kind, target: '/srv/c.bin' });
    expect(back.sent('sftp_probe')).toEqual([]);
  });
});

describe('TransferQueue local targets', () => {
  it('refuses a second download onto a local path a download of the window is using, until that one ends', async () => {
    const { back, queue } = await setup();
    const first = queue.download('/srv/a', '/dl/a', 'a');
    expect(await queue.download('/srv/other/a', '/dl/a', 'a')).toBe(false);
    expect(queue.transfers()).toHaveLength(1);
    expect(toasts().at(-1)).toMatchObject({
      kind: 'error',
      message: 'Un téléchargement vers /dl/a est déjà en cours.',
    });
    expect(queue.downloadTargetsInUse()).toEqual(new Set(['/dl/a']));

    await expect.poll(() => back.running.size).toBe(1);
    back.finish('a', 40);
    expect(await first).toBe(true);
    expect(queue.downloadTargetsInUse()).toEqual(new Set());
    void queue.download('/srv/other/a', '/dl/a', 'a');
    await expect.poll(() => back.running.size).toBe(1);
  });
});

describe('TransferQueue leaving the server', () => {
  it.each<['lost' | 'idle' | 'disconnect', string]>([
    ['lost', 'Interrompu : connexion perdue'],
    ['idle', 'Interrompu : session fermée pour inactivité'],
    ['disconnect', 'Interrompu en quittant le serveur'],
  ])('"%s": the running one is interrupted, the waiting one cancelled, one toast', async (reason, text) => {
    const { back, queue, remote } = await setup({ parallel: 1 });
    const [running, waiting] = download(queue, 'a', 'b');
    await expect.poll(() => back.running.size).toBe(1);

    remote.announceLeaving(reason);
    expect(recordOf(queue, 'a')).toMatchObject({ status: 'interrupted', error: text });
    expect(recordOf(queue, 'b')).toMatchObject({ status: 'cancelled', error: text });
    expect(await waiting).toBe(false);
    expect(toasts()).toEqual([
      expect.objectContaining({
        kind: 'info',
        message: '2 transfert(s) arrêté(s)',
        detail: '1 reprenable(s) : le fichier partiel est gardé, reconnecte-toi au même serveur.',
        key: 'transfers-left',
      }),
    ]);

    // The back end's own failure that follows changes nothing.
    back.fail('a', 'Connexion inconnue : u@h:22#1. Reconnecte-toi.');
    expect(await running).toBe(false);
    expect(recordOf(queue, 'a')).toMatchObject({ status: 'interrupted', error: text });
    expect(back.sent('sftp_probe')).toEqual([]);
    await expect.poll(() => back.running.size).toBe(0);
  });

  it('says none had started when only waiting transfers were stopped, and a later success still ends done', async () => {
    const { back, queue, remote } = await setup({ parallel: 1 });
    let release!: (ok: boolean) => void;
    void queue.withSlot('held', () => new Promise<boolean>((resolve) => (release = resolve)));
    download(queue, 'waiting');
    remote.announceLeaving('disconnect');
    expect(toasts().at(-1)).toMatchObject({ message: '1 transfert(s) arrêté(s)', detail: 'Aucun n’avait commencé.' });
    release(true);

    const [survivor] = download(queue, 'survivor');
    await expect.poll(() => back.running.size).toBe(1);
    remote.announceLeaving('lost');
    back.finish('survivor', 40);
    expect(await survivor).toBe(true);
    expect(recordOf(queue, 'survivor').status).toBe('done');
  });

  it('sends nothing for a transfer cancelled or left while its source was being looked at', async () => {
    const { back, queue, remote } = await setup();
    back.heldStats.set('/home/u/stopped', () => {});
    back.heldStats.set('/srv/left', () => {});
    const stopped = queue.upload('/home/u/stopped', '/srv/stopped', 'stopped');
    await expect.poll(() => back.sent('local_stat').length).toBe(1);
    queue.cancel(recordOf(queue, 'stopped').id);
    back.heldStats.get('/home/u/stopped')!();
    expect(await stopped).toBe(false);
    expect(recordOf(queue, 'stopped').status).toBe('cancelled');

    const [left] = download(queue, 'left');
    await expect.poll(() => back.sent('sftp_stat').length).toBe(1);
    remote.announceLeaving('disconnect');
    back.heldStats.get('/srv/left')!();
    expect(await left).toBe(false);
    expect(recordOf(queue, 'left').status).toBe('interrupted');
    expect(back.sent('sftp_download')).toEqual([]);
    expect(back.sent('sftp_upload')).toEqual([]);
  });
});

describe('TransferQueue progress', () => {
  it('follows its own ids only, gives a speed once half a second has passed, and never changes a finished status', async () => {
    const now = vi.spyOn(Date, 'now');
    const { back, queue } = await setup();
    now.mockReturnValue(1_000_000);
    const [done] = download(queue, 'a');
    await expect.poll(() => back.running.size).toBe(1);
    expect(recordOf(queue, 'a').startedAt).toBe(1_000_000);

    now.mockReturnValue(1_000_400);
    back.progress('a', 1000, 8000);
    expect(recordOf(queue, 'a')).toMatchObject({ transferred: 1000, total: 8000, speed: 0 });
    now.mockReturnValue(1_002_000);
    back.progress('a', 4000, 8000);
    expect(recordOf(queue, 'a').speed).toBe(2000);
    window.__velmarEvent!('transfer:progress', { id: 'someone-else', transferred: 1, total: 1 });
    expect(recordOf(queue, 'a').transferred).toBe(4000);

    const id = recordOf(queue, 'a').id;
    back.finish('a', 8000);
    await done;
    window.__velmarEvent!('transfer:progress', { id, transferred: 7000, total: 8000 });
    expect(recordOf(queue, 'a')).toMatchObject({ status: 'done', transferred: 7000 });
  });

  it('keeps the list written while a long stream of progress events goes on', async () => {
    const { back, queue } = await setup();
    download(queue, 'a');
    await expect.poll(() => back.running.size).toBe(1);
    vi.useFakeTimers();
    localStorage.removeItem('velmar:transfers');
    for (let step = 1; step <= 20; step++) {
      back.progress('a', step * 100, 4000);
      vi.advanceTimersByTime(100);
    }
    const stored = JSON.parse(localStorage.getItem('velmar:transfers') ?? '[]') as TransferRecord[];
    expect(stored[0]?.transferred).toBeGreaterThan(0);
    expect(queue.transfers()[0].transferred).toBe(2000);
  });
});

describe('TransferQueue resume', () => {
  async function interruptedUpload(options: Options = {}) {
    const setupDone = await setup(options);
    const { back, queue } = setupDone;
    back.stats.set('/home/u/a.bin', { exists: true, isDir: false, size: 400, mtime: 1_700_000_000 });
    const first = queue.upload('/home/u/a.bin', '/srv/a.bin', 'a.bin');
    await expect.poll(() => back.running.size).toBe(1);
    back.progress('/srv/a.bin', 100, 400);
    window.__velmarEvent!('connection:lost', back.connectionId);
    back.fail('/srv/a.bin', 'Connexion inconnue');
    expect(await first).toBe(false);
    return setupDone;
  }

  it('waits for the same server, then continues the partial file with the same id on the new connection', async () => {
    const { back, queue, remote } = await interruptedUpload();
    const record = recordOf(queue, 'a.bin');
    expect(record).toMatchObject({ status: 'interrupted', sourceSize: 400, sourceMtime: 1_700_000_000 });
    expect(queue.canResume(record)).toBe(false);
    expect(statusText(record, queue.canResume(record), (key) => key)).toBe(
      'explorer.transfers.panel.status.interruptedElsewhere',
    );
    expect(await queue.resume(record)).toBe(false);

    back.connectionNumber = 2;
    await remote.connect({ host: 'h', port: 22, user: 'u' });
    expect(queue.canResume(record)).toBe(true);
    const resumed = queue.resume(record);
    // A free slot takes it at once.
    expect(recordOf(queue, 'a.bin')).toMatchObject({ status: 'active', error: null });
    expect(journal()[0]).toMatchObject({ kind: 'resume', target: '/srv/a.bin' });
    await expect.poll(() => back.running.size).toBe(1);
    expect(back.runOf('/srv/a.bin').args).toEqual({
      connectionId: 'u@h:22#2',
      remotePath: '/srv/a.bin',
      localPath: '/home/u/a.bin',
      transferId: record.id,
      resume: true,
    });

    back.finish('/srv/a.bin', 400);
    expect(await resumed).toBe(true);
    expect(recordOf(queue, 'a.bin')).toMatchObject({ status: 'done', connectionId: 'u@h:22#2', error: null });
  });

  it.each<[string, boolean]>([
    ['queues a resume pressed while the interrupted run is still ending, and runs it once that run has ended', false],
    ['lets a resume waiting for the interrupted run to end be cancelled', true],
  ])('%s', async (_case, cancel) => {
    const { back, queue, remote } = await setup();
    back.stats.set('/home/u/a.bin', { exists: true, isDir: false, size: 400, mtime: 1_700_000_000 });
    const first = queue.upload('/home/u/a.bin', '/srv/a.bin', 'a.bin');
    await expect.poll(() => back.running.size).toBe(1);
    back.progress('/srv/a.bin', 100, 400);
    remote.announceLeaving('lost');
    back.connectionNumber = 2;
    await remote.connect({ host: 'h', port: 22, user: 'u' });

    const resumed = queue.resume(recordOf(queue, 'a.bin'));
    expect(recordOf(queue, 'a.bin').status).toBe('queued');
    if (cancel) queue.cancel(recordOf(queue, 'a.bin').id);
    back.fail('/srv/a.bin', 'Connexion inconnue : u@h:22#1. Reconnecte-toi.');
    expect(await first).toBe(false);
    if (cancel) {
      expect(await resumed).toBe(false);
      expect(recordOf(queue, 'a.bin').status).toBe('cancelled');
      expect(back.sent('sftp_upload').length).toBe(1);
      return;
    }
    await expect.poll(() => back.running.size).toBe(1);
    expect(recordOf(queue, 'a.bin').status).toBe('active');
    expect(back.sent('sftp_upload').map((args) => [args['connectionId'], args['resume']])).toEqual([
      ['u@h:22#1', false],
      ['u@h:22#2', true],
    ]);
    back.finish('/srv/a.bin', 400);
    expect(await resumed).toBe(true);
    expect(recordOf(queue, 'a.bin').status).toBe('done');
  });

  it('counts the speed of a resumed run from the bytes it found', async () => {
    const { back, queue, remote } = await interruptedUpload();
    back.connectionNumber = 2;
    await remote.connect({ host: 'h', port: 22, user: 'u' });
    const now = vi.spyOn(Date, 'now').mockReturnValue(5_000_000);
    void queue.resume(recordOf(queue, 'a.bin'));
    await expect.poll(() => back.running.size).toBe(1);
    back.progress('/srv/a.bin', 100, 400);
    now.mockReturnValue(5_002_000);
    back.progress('/srv/a.bin', 300, 400);
    expect(recordOf(queue, 'a.bin').speed).toBe(100);
  });

  it.each<[string, StatResult | 'fail', string]>([
    [
      'a source of another size',
      { exists: true, isDir: false, size: 500, mtime: 1_700_000_000 },
      'La source a changé depuis l’interruption : transfert repris depuis le début.',
    ],
    [
      'a source modified since',
      { exists: true, isDir: false, size: 400, mtime: 1_700_000_999 },
      'La source a changé depuis l’interruption : transfert repris depuis le début.',
    ],
    [
      'a source that cannot be looked at',
      'fail',
      'La source n’a pas pu être vérifiée : transfert repris depuis le début.',
    ],
    [
      'a source whose time is unknown',
      { exists: true, isDir: false, size: 400, mtime: 0 },
      'La source n’a pas pu être vérifiée : transfert repris depuis le début.',
    ],
  ])('%s starts over from zero and says so', async (_case, stat, note) => {
    const { back, queue, remote } = await interruptedUpload();
    back.connectionNumber = 2;
    await remote.connect({ host: 'h', port: 22, user: 'u' });
    back.stats.set('/home/u/a.bin', stat);
    void queue.resume(recordOf(queue, 'a.bin'));
    await expect.poll(() => back.running.size).toBe(1);
    expect(back.runOf('/srv/a.bin').args['resume']).toBe(false);
    expect(recordOf(queue, 'a.bin')).toMatchObject({ error: note, transferred: 0 });
    if (stat !== 'fail' && stat.mtime) expect(recordOf(queue, 'a.bin').sourceSize).toBe(stat.size);
    else expect(recordOf(queue, 'a.bin')).not.toHaveProperty('sourceSize');
  });

  it('starts over a download whose source could not be stamped when it first started', async () => {
    const { back, queue, remote } = await setup();
    back.stats.set('/srv/a', 'fail');
    const [first] = download(queue, 'a');
    await expect.poll(() => back.running.size).toBe(1);
    back.progress('a', 10, 40);
    back.fail('a', 'Lecture de /srv/a impossible : Connection reset');
    await first;
    expect(recordOf(queue, 'a')).not.toHaveProperty('sourceSize');
    back.stats.delete('/srv/a');
    expect(queue.canResume(recordOf(queue, 'a'))).toBe(true);
    void queue.resume(recordOf(queue, 'a'));
    await expect.poll(() => back.running.size).toBe(1);
    expect(back.runOf('a').args['resume']).toBe(false);
    expect(back.sent('sftp_stat').at(-1)).toEqual({ connectionId: remote.connectionId(), path: '/srv/a' });
  });

  it('never resumes a server-to-server copy', async () => {
    const { back, queue, remote } = await setup();
    void queue.bridge('v@k:22#7', '/src/c', '/srv/c', 'c', 'k → h');
    await expect.poll(() => back.running.size).toBe(1);
    remote.announceLeaving('disconnect');
    expect(recordOf(queue, 'c').status).toBe('interrupted');
    expect(queue.canResume(recordOf(queue, 'c'))).toBe(false);
  });
});

describe('TransferQueue digest check', () => {
  it.each<[string, Options & { bytes: number; local?: string; remote?: string }, string | undefined, string?]>([
    ['equal digests', { verify: true, bytes: 40 }, 'ok'],
    ['different digests', { verify: true, bytes: 40, remote: 'other' }, 'mismatch'],
    ['a digest that fails', { verify: true, bytes: 40, remote: `fail:${NO_TOOL}` }, 'error', NO_TOOL],
    ['exactly 2 GiB', { verify: true, bytes: VERIFY_MAX_BYTES }, 'ok'],
    [
      'one byte over 2 GiB',
      { verify: true, bytes: VERIFY_MAX_BYTES + 1 },
      'skipped',
      'Fichier trop volumineux pour une vérification rapide',
    ],
    ['the setting off', { verify: false, bytes: 40 }, undefined],
    ['an FTP tab', { verify: true, bytes: 40, protocol: 'ftp' }, undefined],
  ])('%s', async (_case, options, verify, detail) => {
    const { back, queue } = await setup(options);
    if (options.remote) back.digests.set('sftp_sha256:/srv/a', options.remote);
    const [done] = download(queue, 'a');
    await expect.poll(() => back.running.size).toBe(1);
    back.finish('a', options.bytes);
    expect(await done).toBe(true);
    if (verify === undefined) {
      expect(recordOf(queue, 'a')).not.toHaveProperty('verify');
      expect(back.sent('local_sha256')).toEqual([]);
      return;
    }
    await expect.poll(() => recordOf(queue, 'a').verify).toBe(verify);
    expect(recordOf(queue, 'a').verifyDetail).toBe(detail);
    const hashed = verify !== 'skipped';
    expect(back.sent('local_sha256')).toEqual(hashed ? [{ path: '/dl/a' }] : []);
    expect(back.sent('sftp_sha256')).toEqual(hashed ? [{ connectionId: back.connectionId, path: '/srv/a' }] : []);
    const mismatch = toasts().filter((toast) => toast.kind === 'error');
    if (verify === 'mismatch') {
      expect(mismatch).toEqual([
        expect.objectContaining({
          message: 'a : les empreintes diffèrent',
          detail: 'Le fichier transféré n’est pas identique à la source',
        }),
      ]);
      expect(journal()[0]).toMatchObject({
        kind: 'error',
        target: '/srv/a',
        detail: 'empreintes différentes après transfert',
      });
    } else expect(mismatch).toEqual([]);
  });
});

describe('TransferQueue finished downloads', () => {
  it('shows one toast for three downloads ending together, with the folder and a way to show the last file', async () => {
    const { back, queue } = await setup();
    const done = [
      queue.download('/srv/a', '/dl/x/a', 'a'),
      queue.download('/srv/b', '/dl/x/b', 'b'),
      queue.download('/srv/c', '/dl/y/c', 'c'),
    ];
    await expect.poll(() => back.running.size).toBe(3);
    back.finish('/srv/a', 1);
    back.finish('/srv/b', 1);
    await expect.poll(() => recordOf(queue, 'b').status).toBe('done');
    expect(toasts()).toEqual([]);
    expect(queue.justDownloaded()).toEqual(new Set(['/srv/a', '/srv/b']));
    back.finish('/srv/c', 1);
    await Promise.all(done);

    expect(toasts()).toEqual([
      expect.objectContaining({
        kind: 'success',
        message: '3 fichiers téléchargés',
        detail: '/dl/y',
        key: 'download-done',
        life: 6500,
      }),
    ]);
    toasts()[0].action?.run();
    await expect.poll(() => back.sent('plugin:opener|reveal_item_in_dir')).toEqual([{ path: '/dl/y/c' }]);
  });

  it('shows nothing for a single download', async () => {
    const { back, queue } = await setup();
    const [done] = download(queue, 'a');
    await expect.poll(() => back.running.size).toBe(1);
    back.finish('a', 1);
    await done;
    expect(toasts()).toEqual([]);
    expect(queue.justDownloaded().has('/srv/a')).toBe(true);
  });
});

describe('TransferQueue clearFinished', () => {
  it('removes the partial files of failed and interrupted downloads only, and keeps what waits or runs', async () => {
    const { back, queue } = await setup({ parallel: 8 });
    const ended = [
      ...download(queue, 'interrupted', 'failed', 'done', 'again'),
      queue.upload('/home/u/up', '/srv/up', 'up'),
    ];
    await expect.poll(() => back.running.size).toBe(5);
    for (const name of ['interrupted', 'again', '/srv/up']) back.progress(name, 10, 40);
    for (const name of ['interrupted', 'failed', 'again', '/srv/up']) back.fail(name, 'Connection reset');
    back.finish('done', 40);
    await Promise.all(ended);
    // A new download to the same place as "again" is writing that partial file right now.
    void queue.download('/srv/again', '/dl/again', 'again-2');
    await expect.poll(() => back.running.size).toBe(1);

    await queue.clearFinished();
    expect(back.sent('local_remove').sort((a, b) => String(a['path']).localeCompare(String(b['path'])))).toEqual([
      { path: '/dl/failed.velmarpart', isDir: false },
      { path: '/dl/interrupted.velmarpart', isDir: false },
    ]);
    expect(queue.transfers().map((record) => record.name)).toEqual(['again-2']);
  });

  it('clears the list even when a partial file cannot be removed', async () => {
    const { back, queue } = await setup();
    back.failRemovals = true;
    const [done] = download(queue, 'a');
    await expect.poll(() => back.running.size).toBe(1);
    back.fail('a', 'gone');
    await done;
    await expect(queue.clearFinished()).resolves.toBeUndefined();
    expect(back.sent('local_remove')).toEqual([{ path: '/dl/a.velmarpart', isDir: false }]);
    expect(queue.transfers()).toEqual([]);
  });
});

describe('TransferQueue storage', () => {
  it('brings the list of window w2, tab s3 back after a reload as interrupted, starting nothing', async () => {
    const back = new BackEnd('w2');
    const first = await setup({ backEnd: back, session: 's3', parallel: 1 });
    const [done] = download(first.queue, 'done');
    download(first.queue, 'running', 'waiting', 'cancelled');
    await expect.poll(() => back.running.size).toBe(1);
    back.finish('done', 40);
    await done;
    await expect.poll(() => back.running.size).toBe(1);
    first.queue.cancel(recordOf(first.queue, 'cancelled').id);
    window.dispatchEvent(new Event('pagehide'));
    expect(localStorage.getItem('velmar:transfers::w2#s3')).not.toBeNull();
    expect(localStorage.getItem('velmar:transfers')).toBeNull();

    TestBed.resetTestingModule();
    const sent = back.host.calls.length;
    const again = await setup({ backEnd: back, session: 's3' });
    expect(again.queue.transfers().map((record) => [record.name, record.status, record.error])).toEqual([
      ['waiting', 'interrupted', null],
      ['running', 'interrupted', null],
    ]);
    expect(back.host.calls.slice(sent).some((call) => call.cmd === 'sftp_download')).toBe(false);
  });

  it('keeps an unreadable stored list aside and starts empty', async () => {
    localStorage.setItem('velmar:transfers', '[{"id": broken');
    const { back, queue } = await setup();
    expect(queue.transfers()).toEqual([]);
    expect(localStorage.getItem('velmar:transfers.corrupt')).toBe('[{"id": broken');

    download(queue, 'a');
    await expect.poll(() => back.running.size).toBe(1);
    window.dispatchEvent(new Event('pagehide'));
    expect(JSON.parse(localStorage.getItem('velmar:transfers')!)).toHaveLength(1);
    expect(localStorage.getItem('velmar:transfers.corrupt')).toBe('[{"id": broken');
  });
});

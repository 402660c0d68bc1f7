import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it } from 'vitest';
import { DialogService, type DialogState } from '../../core/dialogs/dialog-service';
import { TAB_SESSION_ID } from '../../core/session-scope';
import { ToastCenter } from '../../core/toasts/toast-center';
import { DirectoryListing, type ListingEntry, type StatResult } from '../../sessions/directory-listing';
import { RemoteSession } from '../../sessions/remote-session';
import { installFakeHost } from '../../../testing/fake-host';
import { FileActions, type DeleteTarget } from './file-actions';

const file = (name: string): ListingEntry => ({ name, isDir: false, size: 10 });
const dir = (name: string): ListingEntry => ({ name, isDir: true, size: 0 });
// As the back end marks an SFTP refusal for lack of rights.
const DENIED = (path: string) =>
  `VELMAR_ERR:permission_denied\u001fVELMAR_ERR:remove\u001f${path} : Permission denied: Permission denied`;

/** A folder in memory: removals can fail, the batch can report recoveries, and each removal can run a hook. */
class FakeListing extends DirectoryListing {
  readonly removed: string[] = [];
  readonly renamed: [string, string][] = [];
  readonly created: string[] = [];
  readonly failing = new Set<string>();
  recovered: ReadonlySet<string> = new Set();
  batches = 0;
  refreshes = 0;
  onRemove: ((count: number) => void) | null = null;
  removePathGate: Promise<void> | null = null;
  #items: ListingEntry[];

  constructor(folder: string, items: ListingEntry[]) {
    super();
    this.#items = items;
    this.currentPathState.set(folder);
    this.entriesState.set(items);
  }

  protected async fetchEntries(): Promise<ListingEntry[]> {
    this.refreshes++;
    return this.#items.filter((entry) => !this.removed.includes(this.pathTo(entry.name)));
  }
  protected async makeDir(path: string): Promise<void> {
    this.created.push(`${path}/`);
  }
  protected async makeFile(path: string): Promise<void> {
    this.created.push(path);
  }
  protected async removePath(path: string): Promise<void> {
    this.onRemove?.(this.removed.length + 1);
    if (this.removePathGate) await this.removePathGate;
    if (this.failing.has(path)) throw DENIED(path);
    this.removed.push(path);
  }
  protected async renamePath(from: string, to: string): Promise<void> {
    this.renamed.push([from, to]);
  }
  async stat(): Promise<StatResult | undefined> {
    return undefined;
  }
  override async runBatch<T>(work: () => Promise<T>): Promise<T> {
    this.batches++;
    return work();
  }
  override batchRecovered(): ReadonlySet<string> {
    return this.recovered;
  }
}

function setup(folder: string, items: ListingEntry[]) {
  installFakeHost();
  const listing = TestBed.runInInjectionContext(() => new FakeListing(folder, items));
  return {
    listing,
    actions: TestBed.inject(FileActions),
    dialogs: TestBed.inject(DialogService),
    toasts: TestBed.inject(ToastCenter),
  };
}

/** Waits for the next question, answers it, and hands it back. */
async function answer(dialogs: DialogService, reply: boolean | string | null): Promise<DialogState> {
  await expect.poll(() => dialogs.state()).not.toBeNull();
  const asked = dialogs.state()!;
  dialogs.settle(reply);
  return asked;
}

const toastTexts = (toasts: ToastCenter) =>
  toasts.toasts().map((toast) => ({ kind: toast.kind, message: toast.message, detail: toast.detail }));

describe('FileActions delete confirmations', () => {
  it.each<[string, ListingEntry, string | null, Partial<DialogState>, string | boolean, boolean]>([
    [
      'a file on a protected server asks for the host',
      file('a.txt'),
      'prod.example',
      {
        kind: 'prompt',
        title: 'Serveur protégé : supprimer « a.txt » ?',
        message: 'Cette action est définitive. Tape « prod.example » pour confirmer.',
        placeholder: 'prod.example',
        confirmLabel: 'Supprimer',
        danger: true,
      },
      'prod.example',
      true,
    ],
    [
      'the file name is no answer to the host question',
      file('a.txt'),
      'prod.example',
      { kind: 'prompt' },
      'a.txt',
      false,
    ],
    [
      'a folder on a protected server asks for the host, not the folder',
      dir('logs'),
      'prod.example',
      {
        kind: 'prompt',
        title: 'Serveur protégé : supprimer « logs » ?',
        message:
          'Le dossier et tout son contenu seront supprimés définitivement. Tape « prod.example » pour confirmer.',
      },
      'prod.example',
      true,
    ],
    [
      'a folder needs its exact name typed',
      dir('logs'),
      null,
      {
        kind: 'prompt',
        title: 'Supprimer « logs » et tout son contenu ?',
        message: 'Le dossier et tout ce qu’il contient seront supprimés définitivement. Tape « logs » pour confirmer.',
        placeholder: 'logs',
        confirmLabel: 'Tout supprimer',
        danger: true,
      },
      'logs',
      true,
    ],
    ['a near miss of the folder name deletes nothing', dir('logs'), null, { kind: 'prompt' }, 'log', false],
    [
      'a folder name holding a bidirectional control is shown escaped, and typing what is shown confirms',
      dir('logs\u202Egpj.exe'),
      null,
      {
        kind: 'prompt',
        title: 'Supprimer « logs<U+202E>gpj.exe » et tout son contenu ?',
        message:
          'Le dossier et tout ce qu’il contient seront supprimés définitivement. Tape « logs<U+202E>gpj.exe » pour confirmer.',
        placeholder: 'logs<U+202E>gpj.exe',
      },
      'logs<U+202E>gpj.exe',
      true,
    ],
    [
      'the real name of such a folder confirms too',
      dir('logs\u202Egpj.exe'),
      null,
      { kind: 'prompt' },
      'logs\u202Egpj.exe',
      true,
    ],
    [
      'a file name holding a bidirectional control is shown escaped in the confirmation',
      file('facture\u202Egpj.exe'),
      null,
      { kind: 'confirm', title: 'Supprimer « facture<U+202E>gpj.exe » ?' },
      true,
      true,
    ],
    [
      'a file asks a plain confirmation',
      file('a.txt'),
      null,
      {
        kind: 'confirm',
        title: 'Supprimer « a.txt » ?',
        message: 'Cette action est définitive.',
        confirmLabel: 'Supprimer',
        danger: true,
      },
      true,
      true,
    ],
    ['a declined confirmation deletes nothing', file('a.txt'), null, { kind: 'confirm' }, false, false],
  ])('%s', async (_case, entry, host, question, reply, removed) => {
    const { listing, actions, dialogs, toasts } = setup('/srv', [entry, file('other')]);
    listing.selectOnly(entry.name);
    const done = actions.deleteEntry(listing, entry, host);
    expect(await answer(dialogs, reply)).toMatchObject(question);
    expect(await done).toBe(removed);
    expect(listing.removed).toEqual(removed ? [`/srv/${entry.name}`] : []);
    // Nothing happens after a refusal: no batch, no message, the selection as it was.
    expect(listing.batches).toBe(removed ? 1 : 0);
    expect(listing.selection().size).toBe(removed ? 0 : 1);
    expect(toastTexts(toasts)).toEqual([]);
  });

  it.each<[string, ListingEntry[], string | null, Partial<DialogState>, string | boolean]>([
    [
      'several files',
      [file('a'), file('b'), file('c')],
      null,
      {
        kind: 'confirm',
        title: 'Supprimer 3 fichiers ?',
        message: '3 fichiers. Cette action est définitive.',
        confirmLabel: 'Supprimer',
        danger: true,
      },
      true,
    ],
    [
      'several with folders carry the box to tick',
      [dir('logs'), file('a'), file('b')],
      null,
      {
        kind: 'confirm',
        title: 'Supprimer 3 éléments, dont 1 dossier(s) ?',
        message: '3 éléments, dont 1 dossier(s) et tout leur contenu.',
        acknowledge: 'Je veux supprimer ces 3 éléments définitivement.',
        confirmLabel: 'Tout supprimer',
        danger: true,
      },
      true,
    ],
    [
      'several on a protected server ask for the host',
      [dir('logs'), file('a'), file('b')],
      'prod',
      {
        kind: 'prompt',
        title: 'Serveur protégé : supprimer 3 éléments ?',
        message: '3 éléments, dont 1 dossier(s) et tout leur contenu. Tape « prod » pour confirmer.',
        placeholder: 'prod',
        danger: true,
      },
      'prod',
    ],
    [
      'several files on a protected server',
      [file('a'), file('b')],
      'prod',
      { kind: 'prompt', message: '2 fichiers. Tape « prod » pour confirmer.' },
      'prod',
    ],
  ])('%s', async (_case, items, host, question, reply) => {
    const { listing, actions, dialogs } = setup('/srv', items);
    listing.selectAll();
    const done = actions.deleteSelection(listing, host);
    expect(await answer(dialogs, reply)).toMatchObject(question);
    await done;
    expect(listing.removed).toEqual(items.map((entry) => `/srv/${entry.name}`));
    expect(listing.selection().size).toBe(0);
  });

  it('asks nothing when nothing is selected, and one entry goes through the one-entry questions', async () => {
    const { listing, actions, dialogs } = setup('/', [dir('etc'), file('x')]);
    await actions.deleteSelection(listing);
    expect(dialogs.state()).toBeNull();

    listing.selectOnly('etc');
    const done = actions.deleteSelection(listing);
    expect(await answer(dialogs, 'etc')).toMatchObject({ title: 'Supprimer « etc » et tout son contenu ?' });
    await done;
    expect(listing.removed).toEqual(['/etc']);
  });

  it('gives the tree one danger confirmation whatever the protection, across folders', async () => {
    const { listing, actions, dialogs } = setup('/home', [dir('ana')]);
    listing.selectOnly('ana');
    const targets: DeleteTarget[] = [
      { path: '/var/log/old', name: 'old', isDir: true },
      { path: '/etc/motd', name: 'motd', isDir: false },
    ];
    const done = actions.deleteTargets(listing, targets, 'prod', { confirmation: 'once' });
    expect(await answer(dialogs, true)).toEqual({
      kind: 'confirm',
      title: 'Supprimer 2 fichiers ?',
      message: '2 éléments, dont 1 dossier(s) et tout leur contenu.',
      confirmLabel: 'Supprimer',
      danger: true,
    });
    expect(await done).toEqual([]);
    expect(listing.removed).toEqual(['/var/log/old', '/etc/motd']);
    expect(listing.batches).toBe(1);
    // Names of other folders mean nothing here: the listing's own selection and view stay as they were.
    expect([...listing.selection()]).toEqual(['ana']);
    expect(listing.refreshes).toBe(0);

    const single = actions.deleteTargets(listing, [{ path: '/etc/hosts', name: 'hosts', isDir: false }], 'prod', {
      confirmation: 'once',
    });
    expect(await answer(dialogs, false)).toMatchObject({
      title: 'Supprimer « hosts » ?',
      message: 'Cette action est définitive.',
    });
    expect(await single).toEqual(['/etc/hosts']);
  });
});

describe('FileActions delete batch', () => {
  const twelve = Array.from({ length: 12 }, (_, index) => file(`f${String(index + 1).padStart(2, '0')}`));

  it('stops when asked: the rest stays in place and selected, and the toast counts what went', async () => {
    const { listing, actions, dialogs, toasts } = setup('/srv', twelve);
    listing.onRemove = (count) => {
      const progress = toasts.toasts().find((toast) => toast.key === 'batch:delete:disk://local');
      expect(progress?.message).toBe(`${count - 1} sur 12 supprimés`);
      if (count === 5) progress?.action?.run();
    };
    listing.selectAll();
    const done = actions.deleteSelection(listing);
    await answer(dialogs, true);
    await done;

    expect(listing.removed).toHaveLength(5);
    expect([...listing.selection()]).toEqual(twelve.slice(5).map((entry) => entry.name));
    expect(listing.refreshes).toBe(1);
    expect(toastTexts(toasts)).toEqual([
      { kind: 'info', message: '5 sur 12 supprimés', detail: 'Arrêté : 7 élément(s) laissés en place.' },
    ]);
  });

  it('goes on past failures, reports them together, keeps them selected and drops those recovered', async () => {
    const { listing, actions, dialogs, toasts } = setup('/srv', [file('a'), file('b'), file('c'), file('d')]);
    listing.failing.add('/srv/b').add('/srv/d');
    listing.recovered = new Set(['/srv/d']);
    listing.selectAll();
    const done = actions.deleteSelection(listing);
    await answer(dialogs, true);
    await done;

    expect(listing.removed).toEqual(['/srv/a', '/srv/c']);
    expect([...listing.selection()]).toEqual(['b']);
    expect(toastTexts(toasts)).toEqual([
      { kind: 'error', message: 'Un élément n’a pas pu être supprimé', detail: 'b' },
    ]);
  });

  it('refuses a second run in the same session while one is going, and says so', async () => {
    const { listing, actions, dialogs, toasts } = setup('/srv', [file('a'), file('b')]);
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const slow = TestBed.runInInjectionContext(() => new FakeListing('/srv', [file('a')]));
    slow.removePathGate = gate;
    const first = actions.deleteTargets(slow, [{ path: '/srv/a', name: 'a', isDir: false }]);
    await answer(dialogs, true);
    const second = actions.deleteTargets(listing, [{ path: '/srv/b', name: 'b', isDir: false }]);
    await answer(dialogs, true);
    expect(await second).toEqual(['/srv/b']);
    expect(toastTexts(toasts)).toContainEqual({
      kind: 'info',
      message: 'Une suppression est déjà en cours',
      detail: 'Attends qu’elle se termine, puis recommence.',
    });
    release();
    expect(await first).toEqual([]);
    expect(listing.removed).toEqual([]);
  });

  it.each<[string[], string, string]>([
    [['a'], 'Un élément n’a pas pu être supprimé', 'a'],
    [['a', 'b', 'c'], '3 éléments n’ont pas pu être supprimés', 'a, b, c'],
    [['a', 'b', 'c', 'd', 'e'], '5 éléments n’ont pas pu être supprimés', 'a, b, c et 2 autres'],
  ])('reports %j', (names, message, detail) => {
    const { actions, toasts } = setup('/', []);
    actions.reportFailures(names);
    expect(toastTexts(toasts)).toEqual([{ kind: 'error', message, detail }]);
  });
});

describe('FileActions delete on an SSH server', () => {
  afterEach(() => sessionStorage.clear());

  it('replays the denied removals once with sudo and reports no failure for those recovered', async () => {
    const listed = [
      { name: 'a', is_dir: false, size: 1 },
      { name: 'b', is_dir: false, size: 1 },
      { name: 'c', is_dir: true, size: 0 },
    ];
    const host = installFakeHost((cmd, args) => {
      switch (cmd) {
        case 'sftp_active_connections':
          return [];
        case 'sftp_connect':
          return 'u@h:22#1';
        case 'sftp_list_dir':
          return args['path'] === '/srv' ? listed : [];
        case 'sftp_remove':
          if (args['path'] === '/srv/b') throw DENIED('/srv/b');
          return null;
        case 'sftp_remove_all':
          throw DENIED('/srv/c');
        case 'sftp_sudo_batch':
          return [
            { path: '/srv/b', ok: true, error: null },
            { path: '/srv/c', ok: false, error: 'refusé' },
          ];
        default:
          throw `unexpected ${cmd}`;
      }
    });
    TestBed.configureTestingModule({ providers: [RemoteSession, { provide: TAB_SESSION_ID, useValue: 's2' }] });
    const remote = TestBed.inject(RemoteSession);
    await remote.connect({ host: 'h', port: 22, user: 'u', authMethod: 'password', password: 'pw', anchor: '/srv' });
    const actions = TestBed.inject(FileActions);
    const dialogs = TestBed.inject(DialogService);
    const toasts = TestBed.inject(ToastCenter);

    remote.selectAll();
    const done = actions.deleteSelection(remote);
    await answer(dialogs, true);
    await done;

    expect(host.callsTo('sftp_sudo_batch').map((call) => call.args)).toEqual([
      {
        connectionId: 'u@h:22#1',
        tasks: [
          { op: 'rm_file', path: '/srv/b', path2: null },
          { op: 'rm_dir', path: '/srv/c', path2: null },
        ],
      },
    ]);
    expect(host.callsTo('sftp_sudo')).toEqual([]);
    expect([...remote.selection()]).toEqual(['c']);
    expect(toastTexts(toasts)).toEqual([
      { kind: 'error', message: 'Un élément n’a pas pu être supprimé', detail: 'c' },
    ]);
  });

  it('a local delete has its own batch: it goes ahead while a delete runs on the first tab’s server', async () => {
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    installFakeHost(async (cmd, args) => {
      if (cmd === 'sftp_active_connections') return [];
      if (cmd === 'sftp_connect') return 'u@h:22#1';
      if (cmd === 'sftp_list_dir') return args['path'] === '/srv' ? [{ name: 'r', is_dir: false, size: 1 }] : [];
      if (cmd === 'sftp_remove') await gate;
      return null;
    });
    TestBed.configureTestingModule({ providers: [RemoteSession, { provide: TAB_SESSION_ID, useValue: 's1' }] });
    const remote = TestBed.inject(RemoteSession);
    await remote.connect({ host: 'h', port: 22, user: 'u', authMethod: 'password', password: 'pw', anchor: '/srv' });
    const actions = TestBed.inject(FileActions);
    const dialogs = TestBed.inject(DialogService);
    const local = TestBed.runInInjectionContext(() => new FakeListing('/home', [file('l')]));

    const onServer = actions.deleteTargets(remote, [{ path: '/srv/r', name: 'r', isDir: false }]);
    await answer(dialogs, true);
    const onDisk = actions.deleteTargets(local, [{ path: '/home/l', name: 'l', isDir: false }]);
    await answer(dialogs, true);
    expect(await onDisk).toEqual([]);
    expect(local.removed).toEqual(['/home/l']);
    release();
    expect(await onServer).toEqual([]);
  });
});

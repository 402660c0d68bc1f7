import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DialogService, type ConfirmRequest } from '../../core/dialogs/dialog-service';
import { ActivityJournal } from '../../core/journal/activity-journal';
import { TAB_SESSION_ID } from '../../core/session-scope';
import { ToastCenter, type Toast } from '../../core/toasts/toast-center';
import type { Protocol } from '../../sessions/connect-request';
import type { ListingEntry } from '../../sessions/directory-listing';
import { RemoteSession } from '../../sessions/remote-session';
import { installFakeHost, type FakeHost } from '../../../testing/fake-host';
import { LocalFiles } from '../local/local-files';
import { OverwriteService, type OverwriteAnswer, type OverwriteRequest } from '../overwrite/overwrite-service';
import { TransferQueue } from './transfer-queue';
import { ClipboardBridge, type Clip } from './clipboard-bridge';

const TAB = 'u@h:22#1';
/** Another connection to the tab's server (same user, host and port). */
const TWIN = 'u@h:22#2';
/** A connection to another server. */
const OTHER = 'v@k:22#3';
const DISK = 'disk://local';

interface Node {
  dir: boolean;
  text: string;
  mtime: number;
}

/** A file tree by absolute path; "name/" in a layout is a folder. */
class Tree {
  readonly nodes = new Map<string, Node>();

  put(path: string, text: string): void {
    if (path.endsWith('/')) this.nodes.set(path.slice(0, -1), { dir: true, text: '', mtime: 100 });
    else this.nodes.set(path, { dir: false, text, mtime: 100 });
  }

  text(path: string): string | undefined {
    return this.nodes.get(path)?.text;
  }
  children(path: string): { name: string; is_dir: boolean; size: number }[] {
    return [...this.nodes]
      .filter(([known]) => known.slice(0, known.lastIndexOf('/') || 1) === path && known !== path)
      .map(([known, node]) => ({
        name: known.slice(known.lastIndexOf('/') + 1),
        is_dir: node.dir,
        size: node.text.length,
      }));
  }
  stat(path: string) {
    const node = this.nodes.get(path);
    return node
      ? { exists: true, isDir: node.dir, size: node.text.length, mtime: node.mtime }
      : { exists: false, isDir: false, size: 0, mtime: 0 };
  }
  /** Moves or copies the path and everything under it. */
  carry(from: string, to: string, into: Tree, keep: boolean): void {
    for (const [path, node] of [...this.nodes]) {
      if (path !== from && !path.startsWith(`${from}/`)) continue;
      into.nodes.set(to + path.slice(from.length), { ...node });
      if (!keep) this.nodes.delete(path);
    }
  }
}

/** The back end as the clipboard sees it: two servers, the local disk, the stored clip, and failures on demand. */
class BackEnd {
  readonly servers = new Map<string, Tree>([
    ['u@h:22', new Tree()],
    ['v@k:22', new Tree()],
  ]);
  readonly disk = new Tree();
  /** Source paths whose copy fails, whatever the command. */
  readonly failingCopies = new Set<string>();
  clip: unknown = null;
  failClipGet = false;
  readonly host: FakeHost;

  constructor(readonly protocol: Protocol = 'sftp') {
    this.host = installFakeHost((cmd, args) => this.#answer(cmd, args));
  }

  server(connectionId: string): Tree {
    const tree = this.servers.get(connectionId.replace(/^ftps?:\/\//, '').split('#')[0]);
    if (!tree) throw `Connexion inconnue : ${connectionId}. Reconnecte-toi.`;
    return tree;
  }

  sent(cmd: string): Record<string, unknown>[] {
    return this.host.callsTo(cmd).map((call) => call.args as Record<string, unknown>);
  }

  emitted(event: string): unknown[] {
    return this.sent('plugin:event|emit')
      .filter((args) => args['event'] === event)
      .map((args) => args['payload']);
  }

  #answer(cmd: string, args: Record<string, unknown>): unknown {
    const path = String(args['path']);
    const from = String(args['from']);
    const to = String(args['to']);
    const id = String(args['connectionId']);
    switch (cmd) {
      case 'sftp_active_connections':
        return [];
      case 'sftp_connect':
        return TAB;
      case 'ftp_connect':
        return `ftp://${TAB}`;
      case 'clip_get':
        if (this.failClipGet) throw 'indisponible';
        return this.clip;
      case 'clip_set':
        this.clip = args['clip'];
        window.__velmarEvent!('clipboard:changed', null);
        return null;
      case 'clip_clear':
        this.clip = null;
        window.__velmarEvent!('clipboard:changed', null);
        return null;
      case 'plugin:event|emit':
        return null;
      case 'sftp_list_dir':
      case 'ftp_list_dir':
        return this.server(id).children(path);
      case 'sftp_stat':
        return this.server(id).stat(path);
      case 'sftp_read_text': {
        const text = this.server(id).text(path);
        if (text === undefined) throw `VELMAR_ERR:read_dir\u001f${path} : No such file`;
        return text;
      }
      case 'sftp_copy':
        if (this.failingCopies.has(from)) throw `Copie impossible : ${from}`;
        this.server(id).carry(from, to, this.server(id), true);
        return null;
      case 'sftp_rename': {
        const tree = this.server(id);
        if (!tree.nodes.has(from)) throw `VELMAR_ERR:rename\u001f${from} : No such file: No such file`;
        // As OpenSSH's server: a plain RENAME never replaces an existing file.
        if (tree.nodes.has(to) && args['overwrite'] !== true) throw `VELMAR_ERR:rename\u001f${from} : Failure: Failure`;
        tree.carry(from, to, tree, false);
        return null;
      }
      case 'sftp_remove':
        this.server(id).nodes.delete(path);
        return null;
      case 'sftp_transfer_remote': {
        const source = String(args['fromPath']);
        if (this.failingCopies.has(source)) throw `VELMAR_ERR:transfer\u001f${source} : Permission denied`;
        this.server(String(args['fromConnection'])).carry(
          source,
          String(args['toPath']),
          this.server(String(args['toConnection'])),
          true,
        );
        return 4;
      }
      case 'local_list_dir':
        return this.disk.children(path);
      case 'local_stat':
        return this.disk.stat(path);
      case 'local_read_text':
        return this.disk.text(path) ?? '';
      case 'local_copy':
        if (this.failingCopies.has(from)) throw `VELMAR_ERR:copy\u001f${from} : Permission denied`;
        if (this.disk.nodes.has(to) && args['overwrite'] !== true) throw `${to} existe déjà.`;
        this.disk.carry(from, to, this.disk, true);
        return null;
      case 'local_rename':
        if (this.disk.nodes.has(to) && args['overwrite'] !== true) throw `« ${to} » existe déjà`;
        this.disk.carry(from, to, this.disk, false);
        return null;
      default:
        return null;
    }
  }
}

interface Setup {
  back: BackEnd;
  clipboard: ClipboardBridge;
  remote: RemoteSession;
  /** Every overwrite question asked, answered in turn from `overwriteAnswers`. */
  questions: OverwriteRequest[];
  /** Every keep-both question asked, answered from `keepBoth` (true when none is left). */
  confirms: ConfirmRequest[];
}

async function setup(
  layout: Record<string, string> = {},
  options: { protocol?: Protocol; answers?: OverwriteAnswer[]; keepBoth?: boolean[]; clip?: Clip } = {},
): Promise<Setup> {
  const back = new BackEnd(options.protocol);
  for (const [path, text] of Object.entries(layout)) {
    // "h:/path" on the tab's server, "k:/path" on the other one, "disk:/path" on the local disk.
    const [where, rest] = path.split(':') as [string, string];
    const tree = where === 'disk' ? back.disk : back.servers.get(where === 'k' ? 'v@k:22' : 'u@h:22')!;
    tree.put(rest, text);
  }
  back.clip = options.clip ?? null;
  TestBed.configureTestingModule({
    providers: [RemoteSession, TransferQueue, ClipboardBridge, { provide: TAB_SESSION_ID, useValue: 's1' }],
  });
  const questions: OverwriteRequest[] = [];
  const answers = [...(options.answers ?? [])];
  vi.spyOn(TestBed.inject(OverwriteService), 'request').mockImplementation(async (request) => {
    questions.push(request);
    return answers.shift() ?? 'cancel';
  });
  const confirms: ConfirmRequest[] = [];
  const keepBoth = [...(options.keepBoth ?? [])];
  vi.spyOn(TestBed.inject(DialogService), 'confirm').mockImplementation(async (request) => {
    confirms.push(request);
    return keepBoth.shift() ?? true;
  });
  const remote = TestBed.inject(RemoteSession);
  await remote.connect({ host: 'h', port: 22, user: 'u', protocol: options.protocol ?? 'sftp', anchor: '/dst' });
  const clipboard = TestBed.inject(ClipboardBridge);
  await expect.poll(() => back.sent('clip_get').length).toBeGreaterThan(0);
  await Promise.resolve();
  return { back, clipboard, remote, questions, confirms };
}

const toasts = (): readonly Toast[] => TestBed.inject(ToastCenter).toasts();
const lastToast = (): Toast | undefined => toasts().at(-1);
const journal = () => TestBed.inject(ActivityJournal).entries();

function clipOf(mode: 'copy' | 'cut', connectionId: string, fromDir: string, ...names: string[]): Clip {
  return {
    mode,
    connectionId,
    host: connectionId === OTHER ? 'k' : 'h',
    fromDir,
    entries: names.map((name) => ({ name: name.replace(/\/$/, ''), isDir: name.endsWith('/') })),
  };
}

afterEach(() => sessionStorage.clear());

describe('ClipboardBridge mirror', () => {
  it('reads the clip at creation and again on every change, whichever window made it; failures read as empty', async () => {
    const stored = clipOf('copy', OTHER, '/src', 'a.txt');
    const { back, clipboard } = await setup({}, { clip: stored });
    expect(clipboard.clipped()).toEqual(stored);
    expect(clipboard.count()).toBe(1);

    back.clip = clipOf('cut', DISK, '/home/ana', 'x', 'y/');
    window.__velmarEvent!('clipboard:changed', null);
    await expect.poll(() => clipboard.fromDisk()).toBe(true);
    expect(clipboard.mode()).toBe('cut');

    back.failClipGet = true;
    window.__velmarEvent!('clipboard:changed', null);
    await expect.poll(() => clipboard.hasContent()).toBe(false);
  });

  it('clear empties the mirror at once and the back end after', async () => {
    const { back, clipboard } = await setup({}, { clip: clipOf('copy', TAB, '/src', 'a') });
    clipboard.clear();
    expect(clipboard.clipped()).toBeNull();
    expect(back.sent('clip_clear')).toHaveLength(1);
  });
});

describe('ClipboardBridge put', () => {
  it('clips the tab’s selection with its connection, host and folder, and says so', async () => {
    const { back, clipboard, remote } = await setup({ 'h:/dst/': '' });
    const picked: ListingEntry[] = [
      { name: 'a.txt', isDir: false, size: 3 },
      { name: 'logs', isDir: true, size: 0 },
    ];
    clipboard.cut(picked);
    expect(back.sent('clip_set')).toEqual([
      {
        clip: {
          mode: 'cut',
          connectionId: TAB,
          host: 'h',
          fromDir: '/dst',
          entries: [
            { name: 'a.txt', isDir: false },
            { name: 'logs', isDir: true },
          ],
        },
      },
    ]);
    expect(lastToast()).toMatchObject({
      kind: 'success',
      message: '2 éléments à déplacer',
      detail: 'Coller dans le dossier de destination',
      key: 'clipboard',
    });
    // Dimmed here only: same connection and same folder.
    expect([...clipboard.cutNames()]).toEqual(['a.txt', 'logs']);
    await remote.listDir('/');
    expect(clipboard.cutNames().size).toBe(0);

    clipboard.copy([]);
    expect(back.sent('clip_set')).toHaveLength(1);
  });

  it('clips local entries as coming from this computer, in the local pane’s folder', async () => {
    const { back, clipboard } = await setup({ 'disk:/home/ana/': '' });
    await TestBed.inject(LocalFiles).listDir('/home/ana');
    clipboard.copyLocal([{ name: 'notes.md', isDir: false }]);
    expect(back.sent('clip_set')[0]['clip']).toMatchObject({
      mode: 'copy',
      connectionId: DISK,
      host: 'Cet ordinateur',
      fromDir: '/home/ana',
    });
    expect(lastToast()?.message).toBe('notes.md à copier');
    expect(clipboard.cutNamesLocal().size).toBe(0);
    clipboard.cutLocal([{ name: 'notes.md', isDir: false }]);
    expect([...clipboard.cutNamesLocal()]).toEqual(['notes.md']);
  });
});

describe('ClipboardBridge same-server paste', () => {
  it.each<[string, Clip, string]>([
    [
      'a copy into its own folder',
      clipOf('copy', TAB, '/dst', 'a'),
      'Copier dans le dossier d’origine créerait un doublon du même nom.',
    ],
    [
      'a copy from another connection to the same server',
      clipOf('copy', TWIN, '/dst', 'a'),
      'Copier dans le dossier d’origine créerait un doublon du même nom.',
    ],
    ['a cut into its own folder', clipOf('cut', TAB, '/dst', 'a'), 'Ces éléments sont déjà dans ce dossier.'],
  ])('refuses %s and sends nothing', async (_case, clip, text) => {
    const { back, clipboard } = await setup({ 'h:/dst/a': 'x' }, { clip });
    expect(await clipboard.pasteHere()).toBe(0);
    expect(lastToast()).toMatchObject({ kind: 'error', message: text });
    expect(back.sent('sftp_copy')).toEqual([]);
    expect(back.sent('sftp_rename')).toEqual([]);
  });

  it('after "Écraser tout" replaces the second file without asking again; copies stay in the clipboard', async () => {
    const clip = clipOf('copy', TWIN, '/src', 'a.txt', 'b.txt');
    const { back, clipboard, questions } = await setup(
      { 'h:/src/a.txt': 'A new', 'h:/src/b.txt': 'B new', 'h:/dst/a.txt': 'A old', 'h:/dst/b.txt': 'B old' },
      { clip, answers: ['overwrite-all'] },
    );
    expect(await clipboard.pasteHere()).toBe(2);
    expect(questions).toHaveLength(1);
    expect(questions[0]).toMatchObject({ name: 'a.txt', batch: true, canKeepBoth: true });
    expect(questions[0].sides?.target).toBe('Destination : version actuelle (sera remplacée)');
    // The copy runs on the tab's own connection, whatever connection clipped it.
    expect(back.sent('sftp_copy')).toEqual([
      { connectionId: TAB, from: '/src/a.txt', to: '/dst/a.txt' },
      { connectionId: TAB, from: '/src/b.txt', to: '/dst/b.txt' },
    ]);
    expect(back.server(TAB).text('/dst/b.txt')).toBe('B new');
    expect(lastToast()).toMatchObject({ kind: 'success', message: '2 éléments copiés', detail: '/dst' });
    expect(journal()[0]).toMatchObject({ kind: 'upload', target: '/dst/b.txt', detail: 'copié depuis /src/b.txt' });
    expect(clipboard.clipped()).toEqual(clip);
    expect(back.emitted('flotte:dir-changed')).toEqual([{ server: 'u@h:22', dir: '/dst', origin: 'main:s1' }]);
  });

  it('after "Ignorer tout" skips the rest without a question and writes nothing', async () => {
    const { back, clipboard, questions } = await setup(
      { 'h:/src/a.txt': '1', 'h:/src/b.txt': '2', 'h:/dst/a.txt': '1', 'h:/dst/b.txt': '2' },
      { clip: clipOf('copy', TAB, '/src', 'a.txt', 'b.txt'), answers: ['skip-all'] },
    );
    expect(await clipboard.pasteHere()).toBe(0);
    expect(questions).toHaveLength(1);
    expect(back.sent('sftp_copy')).toEqual([]);
    expect(lastToast()).toMatchObject({ kind: 'info', message: '2 éléments ignorés', detail: 'Rien n’a été écrasé' });
    expect(back.emitted('flotte:dir-changed')).toEqual([]);
  });

  it('never replaces a folder, also after "Écraser tout": it offers site (3) when site and site (2) exist', async () => {
    const { back, clipboard, questions, confirms } = await setup(
      {
        'h:/src/a.txt': 'new',
        'h:/src/site/': '',
        'h:/src/site/index.html': '<p>',
        'h:/dst/a.txt': 'old',
        'h:/dst/site/': '',
        'h:/dst/site (2)/': '',
      },
      { clip: clipOf('copy', TAB, '/src', 'a.txt', 'site/'), answers: ['overwrite-all'] },
    );
    expect(await clipboard.pasteHere()).toBe(2);
    expect(questions.map((question) => question.name)).toEqual(['a.txt']);
    expect(confirms).toEqual([
      {
        title: '« site » existe déjà',
        message:
          'Un dossier ne peut pas être remplacé sans être fusionné, ce que Velmar ne fait pas. Le copier sous le nom « site (3) » ?',
        confirmLabel: 'Garder les deux',
      },
    ]);
    expect(back.sent('sftp_copy').at(-1)).toMatchObject({ from: '/src/site', to: '/dst/site (3)' });
    expect(back.server(TAB).text('/dst/site (3)/index.html')).toBe('<p>');
  });

  it('a cut after "Écraser" asks the server to replace, empties the clipboard and tells both folders', async () => {
    const clip = clipOf('cut', TAB, '/src', 'a.txt');
    const { back, clipboard } = await setup(
      { 'h:/src/a.txt': 'moved', 'h:/dst/a.txt': 'replaced' },
      { clip, answers: ['overwrite'] },
    );
    expect(await clipboard.pasteHere()).toBe(1);
    expect(back.sent('sftp_rename')).toEqual([
      { connectionId: TAB, from: '/src/a.txt', to: '/dst/a.txt', overwrite: true },
    ]);
    expect(back.server(TAB).text('/dst/a.txt')).toBe('moved');
    expect(back.server(TAB).nodes.has('/src/a.txt')).toBe(false);
    expect(clipboard.clipped()).toBeNull();
    expect(lastToast()).toMatchObject({ kind: 'success', message: '1 élément déplacé' });
    expect(back.emitted('flotte:dir-changed')).toEqual([
      { server: 'u@h:22', dir: '/dst', origin: 'main:s1' },
      { server: 'u@h:22', dir: '/src', origin: 'main:s1' },
    ]);
  });

  it('a cut onto a free name is a plain rename; a drop never touches the clipboard; failures are counted', async () => {
    const kept = clipOf('copy', OTHER, '/elsewhere', 'z');
    const { back, clipboard } = await setup({ 'h:/src/a.txt': 'a' }, { clip: kept });
    const payload = { connectionId: TAB, host: 'h', fromDir: '/src', copy: false, entries: [] as Clip['entries'] };
    const moved = await clipboard.receiveDrop(
      {
        ...payload,
        entries: [
          { name: 'a.txt', isDir: false },
          { name: 'gone.txt', isDir: false },
        ],
      },
      '/dst',
    );
    expect(moved).toBe(1);
    expect(back.sent('sftp_rename')[0]).toEqual({ connectionId: TAB, from: '/src/a.txt', to: '/dst/a.txt' });
    expect(clipboard.clipped()).toEqual(kept);
    expect(lastToast()).toMatchObject({
      kind: 'error',
      message: '1 élément sur 2 n’a pas pu être traité',
      detail: 'Voir le journal pour le détail',
    });
    expect(journal().find((entry) => entry.detail?.includes('gone.txt'))).toMatchObject({ kind: 'rename', ok: false });
  });
});

describe('ClipboardBridge bridge paste', () => {
  const threeFiles = {
    'k:/src/one': '1',
    'k:/src/two': '2',
    'k:/src/three': '3',
    'k:/src/folder/': '',
  };

  it('a cut of three files where one fails: one failure, two sources removed, the clipboard emptied', async () => {
    const { back, clipboard } = await setup(threeFiles, {
      clip: clipOf('cut', OTHER, '/src', 'one', 'two', 'three', 'folder/'),
    });
    back.failingCopies.add('/src/two');
    expect(await clipboard.pasteHere()).toBe(2);
    expect(back.sent('sftp_transfer_remote').map((args) => [args['fromPath'], args['toPath']])).toEqual([
      ['/src/one', '/dst/one'],
      ['/src/two', '/dst/two'],
      ['/src/three', '/dst/three'],
    ]);
    expect(back.sent('sftp_transfer_remote')[0]).toMatchObject({ fromConnection: OTHER, toConnection: TAB });
    expect(back.sent('sftp_remove')).toEqual([
      { connectionId: OTHER, path: '/src/one', isDir: false },
      { connectionId: OTHER, path: '/src/three', isDir: false },
    ]);
    expect(back.server(OTHER).text('/src/two')).toBe('2');
    expect(clipboard.clipped()).toBeNull();
    const shown = toasts().map((toast) => [toast.kind, toast.message, toast.detail]);
    expect(shown).toContainEqual([
      'info',
      '1 dossier ignoré',
      'Le pont entre serveurs ne copie que des fichiers pour l’instant',
    ]);
    expect(shown).toContainEqual([
      'error',
      '1 fichier sur 3 n’a pas traversé',
      'Voir le panneau Transferts pour le détail',
    ]);
    expect(back.emitted('flotte:dir-changed')).toEqual([
      { server: 'u@h:22', dir: '/dst', origin: 'main:s1' },
      { server: 'v@k:22', dir: '/src', origin: 'main:s1' },
    ]);
  });

  it('keeps the clip and every source when none of the files got across', async () => {
    const clip = clipOf('cut', OTHER, '/src', 'one', 'two', 'three');
    const { back, clipboard } = await setup(threeFiles, { clip });
    for (const name of ['one', 'two', 'three']) back.failingCopies.add(`/src/${name}`);
    expect(await clipboard.pasteHere()).toBe(0);
    expect(back.sent('sftp_remove')).toEqual([]);
    expect(clipboard.clipped()).toEqual(clip);
    expect(lastToast()).toMatchObject({ kind: 'error', message: '3 fichiers sur 3 n’ont pas traversé' });
    expect(back.emitted('flotte:dir-changed')).toEqual([]);
  });

  it('copies under a free name when asked to keep both, and reports the host it came from', async () => {
    const { back, clipboard } = await setup(
      { 'k:/src/archive.tar.gz': 'new', 'h:/dst/archive.tar.gz': 'old' },
      { clip: clipOf('copy', OTHER, '/src', 'archive.tar.gz'), answers: ['keep-both'] },
    );
    expect(await clipboard.pasteHere()).toBe(1);
    expect(back.sent('sftp_transfer_remote')[0]).toMatchObject({ toPath: '/dst/archive.tar (2).gz' });
    expect(back.server(TAB).text('/dst/archive.tar.gz')).toBe('old');
    expect(lastToast()).toMatchObject({ kind: 'success', message: '1 fichier copié de k', detail: '/dst' });
  });

  it('offers a diff from the replaced text to the incoming one, read on each side’s connection', async () => {
    const { clipboard, questions, back } = await setup(
      { 'k:/src/conf.ini': 'a\nc', 'h:/dst/conf.ini': 'a\nb' },
      { clip: clipOf('copy', OTHER, '/src', 'conf.ini'), answers: ['cancel'] },
    );
    back.servers.get('v@k:22')!.nodes.get('/src/conf.ini')!.mtime = 50;
    await clipboard.pasteHere();
    // The file being replaced is the newer one: the question warns of it.
    expect(questions[0]).toMatchObject({
      batch: false,
      remoteNewer: true,
      local: { mtime: 50 },
      remote: { mtime: 100 },
    });
    expect(await questions[0].loadDiff!()).toEqual([
      { type: 'ctx', text: 'a' },
      { type: 'del', text: 'b' },
      { type: 'add', text: 'c' },
    ]);
    back.server(TAB).nodes.get('/dst/conf.ini')!.text = 'bin\0ary';
    expect(await questions[0].loadDiff!()).toBeNull();
  });

  it('refuses a drop onto an FTP tab', async () => {
    const { back, clipboard } = await setup({}, { protocol: 'ftp' });
    const dropped = await clipboard.receiveDrop(
      { connectionId: OTHER, host: 'k', fromDir: '/src', copy: true, entries: [{ name: 'one', isDir: false }] },
      '/dst',
    );
    expect(dropped).toBe(0);
    expect(lastToast()).toMatchObject({
      kind: 'error',
      message: 'Dépôt impossible sur une connexion FTP',
      detail: 'La copie entre serveurs passe par SFTP.',
      key: 'drop-ftp',
    });
    expect(back.sent('sftp_transfer_remote')).toEqual([]);
  });
});

describe('ClipboardBridge local paste', () => {
  it('replaces a file by asking for a copy over it, never by removing it first', async () => {
    const { back, clipboard } = await setup(
      { 'disk:/home/ana/a.txt': 'new', 'disk:/tmp/a.txt': 'old', 'disk:/tmp/b.txt': 'kept' },
      { clip: clipOf('copy', DISK, '/home/ana', 'a.txt'), answers: ['overwrite'] },
    );
    expect(await clipboard.pasteOnDisk('/tmp')).toBe(1);
    expect(back.sent('local_copy')).toEqual([
      { from: '/home/ana/a.txt', to: '/tmp/a.txt', overwrite: true, progressId: expect.stringMatching(/^local-/) },
    ]);
    expect(back.sent('local_remove')).toEqual([]);
    expect(back.sent('local_remove_all')).toEqual([]);
    expect(back.disk.text('/tmp/a.txt')).toBe('new');
    expect(lastToast()).toMatchObject({ kind: 'success', message: '1 élément copié', detail: '/tmp' });
    expect(journal()[0]).toMatchObject({ kind: 'upload', scope: 'local', detail: 'copié depuis /home/ana/a.txt' });
  });

  it('a failed replacing copy leaves the existing file and counts one failure', async () => {
    const { back, clipboard } = await setup(
      { 'disk:/home/ana/a.txt': 'new', 'disk:/tmp/a.txt': 'old' },
      { clip: clipOf('copy', DISK, '/home/ana', 'a.txt'), answers: ['overwrite'] },
    );
    back.failingCopies.add('/home/ana/a.txt');
    expect(await clipboard.pasteOnDisk('/tmp')).toBe(0);
    expect(back.disk.text('/tmp/a.txt')).toBe('old');
    expect(lastToast()).toMatchObject({ kind: 'error', message: '1 élément sur 1 n’a pas pu être traité' });
  });

  it('a cut moves with a rename, empties the clipboard, and a local drag keeps it', async () => {
    const clip = clipOf('cut', DISK, '/home/ana', 'a.txt', 'docs/');
    const { back, clipboard } = await setup(
      { 'disk:/home/ana/a.txt': '1', 'disk:/home/ana/docs/': '', 'disk:/tmp/': '' },
      { clip },
    );
    expect(await clipboard.pasteOnDisk('/tmp')).toBe(2);
    expect(back.sent('local_rename')).toEqual([
      { from: '/home/ana/a.txt', to: '/tmp/a.txt' },
      { from: '/home/ana/docs', to: '/tmp/docs' },
    ]);
    expect(clipboard.clipped()).toBeNull();
    expect(lastToast()).toMatchObject({ message: '2 éléments déplacés' });

    const other = clipOf('copy', TAB, '/srv', 'x');
    back.clip = other;
    window.__velmarEvent!('clipboard:changed', null);
    await expect.poll(() => clipboard.clipped()).toEqual(other);
    expect(await clipboard.dropOnDisk([{ name: 'a.txt', isDir: false }], '/tmp', '/home/ana', false)).toBe(1);
    expect(clipboard.clipped()).toEqual(other);
    expect(back.emitted('flotte:dir-changed')).toEqual([]);
  });

  it('a cut onto an existing file moves over it only after "Écraser"; the back end refuses it otherwise', async () => {
    const { back, clipboard } = await setup(
      {
        'disk:/home/ana/a.txt': 'new',
        'disk:/home/ana/b.txt': 'moved',
        'disk:/tmp/a.txt': 'old',
        'disk:/tmp/b.txt': 'kept',
      },
      { clip: clipOf('cut', DISK, '/home/ana', 'a.txt', 'b.txt'), answers: ['overwrite', 'skip-all'] },
    );
    expect(await clipboard.pasteOnDisk('/tmp')).toBe(1);
    expect(back.sent('local_rename')).toEqual([{ from: '/home/ana/a.txt', to: '/tmp/a.txt', overwrite: true }]);
    expect(back.disk.text('/tmp/a.txt')).toBe('new');
    expect(back.disk.text('/tmp/b.txt')).toBe('kept');
    expect(back.disk.text('/home/ana/b.txt')).toBe('moved');
  });

  it('refuses a paste into the folder it came from; a server clip is not pasted on the disk here', async () => {
    const { back, clipboard } = await setup({}, { clip: clipOf('cut', DISK, '/tmp', 'a.txt') });
    expect(await clipboard.pasteOnDisk('/tmp/')).toBe(0);
    expect(lastToast()?.message).toBe('Ces éléments sont déjà dans ce dossier.');
    back.clip = clipOf('copy', TAB, '/srv', 'a.txt');
    window.__velmarEvent!('clipboard:changed', null);
    await expect.poll(() => clipboard.fromDisk()).toBe(false);
    expect(await clipboard.pasteOnDisk('/home')).toBe(0);
    expect(back.sent('local_copy')).toEqual([]);
  });
});

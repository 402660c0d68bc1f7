import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ToastCenter } from '../../core/toasts/toast-center';
import { FileActions } from '../actions/file-actions';
import { LocalFiles } from '../local/local-files';
import type { DraggedItems } from './drag-hint';
import { DragRouter, type DropTarget } from './drag-router';
import { chain, emptyHost, mount, openTab, stackElements, type OpenTab } from './drag-test-kit';

const PAGE = `
  <div id="local" data-dock-panel="local">
    <div id="local-docs" data-entry="docs" data-dir="true"><span id="local-docs-name">docs</span></div>
    <div id="local-file" data-entry="a.txt" data-dir="false"></div>
    <div id="local-tree" data-drop-dir="/home/ana/docs" data-drop-scope="local"></div>
  </div>
  <div id="pane" data-session-pane="s1">
    <button id="crumb" data-crumb="/srv"></button>
    <div id="list">
      <div id="row-www" data-entry="www" data-dir="true"><span id="row-www-name">www</span></div>
      <div id="row-log" data-entry="app.log" data-dir="false"></div>
      <div id="row-etc" data-entry="etc" data-dir="true"></div>
    </div>
  </div>
  <div id="tree" data-drop-dir="/srv/www" data-drop-scope="remote"></div>
  <div id="ghost" data-session-pane="s9"></div>
  <div id="elsewhere"></div>
`;

let restore: (() => void) | null = null;
afterEach(() => {
  restore?.();
  restore = null;
  document.body.innerHTML = '';
  sessionStorage.clear();
});

const files = (...names: string[]) => names.map((name) => ({ name, isDir: false }));
const dir = (name: string) => ({ name, isDir: true });

describe('DragRouter.targetAt', () => {
  let byId: (id: string) => HTMLElement;
  beforeEach(async () => {
    emptyHost();
    byId = mount(PAGE);
    await TestBed.inject(LocalFiles).listDir('/home/ana');
    await openTab('h1', '/srv');
    // Focused: remote tree folders are its own, panes keep theirs.
    await openTab('h2', '/home');
  });

  /** The stack at each listed y; nothing elsewhere. */
  const stacks = (at: Record<number, string | null>) => {
    restore = stackElements((_x, y) => (at[y] ? chain(byId(at[y]!)) : []));
  };
  const target = (y: number) => {
    const found = TestBed.inject(DragRouter).targetAt(10, y);
    return (
      found && { kind: found.kind, dir: found.dir, via: found.via, session: 'session' in found && found.session.id }
    );
  };

  it.each<[string, string, Partial<ReturnType<typeof target>>]>([
    ['a local folder row', 'local-docs-name', { kind: 'local', dir: '/home/ana/docs', via: 'row' }],
    ['a local file row: the local folder', 'local-file', { kind: 'local', dir: '/home/ana', via: 'panel' }],
    ['a local tree folder', 'local-tree', { kind: 'local', dir: '/home/ana/docs', via: 'tree' }],
    ['a remote folder row', 'row-www-name', { kind: 'remote', dir: '/srv/www', via: 'row', session: 's1' }],
    ['a remote file row: the pane folder', 'row-log', { kind: 'remote', dir: '/srv', via: 'panel', session: 's1' }],
    ['a breadcrumb', 'crumb', { kind: 'remote', dir: '/srv', via: 'crumb', session: 's1' }],
    [
      'a remote tree folder: the focused session',
      'tree',
      { kind: 'remote', dir: '/srv/www', via: 'tree', session: 's2' },
    ],
  ])('resolves %s', (_case, id, expected) => {
    stacks({ 100: id });
    expect(target(100)).toEqual({ session: false, ...expected });
  });

  it('resolves nothing outside the panes and for a pane of an unknown session', () => {
    stacks({ 100: 'elsewhere', 200: 'ghost' });
    expect(target(100)).toBeNull();
    expect(target(200)).toBeNull();
    expect(target(300)).toBeNull();
  });

  it('on the line between two rows, looks 2 px above, then below, before settling for the pane', () => {
    // Above the line: www; below: etc; on it: only the list.
    stacks({ 100: 'list', 98: 'row-www', 102: 'row-etc' });
    expect(target(100)).toEqual({ kind: 'remote', dir: '/srv/www', via: 'row', session: 's1' });
    stacks({ 100: 'list', 98: 'list', 102: 'row-etc' });
    expect(target(100)).toEqual({ kind: 'remote', dir: '/srv/etc', via: 'row', session: 's1' });
    stacks({ 100: 'list', 98: 'list', 102: 'list' });
    expect(target(100)).toEqual({ kind: 'remote', dir: '/srv', via: 'panel', session: 's1' });
  });

  it('hints the side, the hovered folder row or tree folder, and the entry under the pointer', () => {
    const router = TestBed.inject(DragRouter);
    const hintAt = (id: string) => {
      restore?.();
      stacks({ 100: id });
      return router.hintFor(router.targetAt(10, 100), { x: 10, y: 100 });
    };
    expect(hintAt('row-www-name')).toEqual({ sessionId: 's1', dir: 'www', over: 'www' });
    expect(hintAt('row-log')).toEqual({ sessionId: 's1', over: 'app.log' });
    expect(hintAt('crumb')).toEqual({ sessionId: 's1' });
    expect(hintAt('tree')).toEqual({ sessionId: 's2', path: '/srv/www' });
    expect(hintAt('local-tree')).toEqual({ sessionId: 'local', path: '/home/ana/docs' });
    expect(hintAt('local-docs')).toEqual({ sessionId: 'local', dir: 'docs', over: 'docs' });
    expect(router.hintFor(null, { x: 0, y: 0 })).toBeNull();
  });
});

describe('DragRouter.describe', () => {
  it('names what is dragged and what a drop would do with it', async () => {
    emptyHost();
    const s1 = await openTab('h1', '/srv');
    const s2 = await openTab('h2', '/srv');
    const router = TestBed.inject(DragRouter);
    const local = (path: string): DropTarget => ({ kind: 'local', dir: path, via: 'row' });
    const on = (tab: OpenTab, path: string): DropTarget => ({
      kind: 'remote',
      session: tab.tab,
      dir: path,
      via: 'row',
    });
    const fromDisk: DraggedItems = { from: 'local', fromDir: '/home/ana', entries: files('a.txt') };
    const fromS1: DraggedItems = { from: 's1', fromDir: '/srv', entries: files('a.txt') };
    const three: DraggedItems = { ...fromDisk, entries: [...files('a', 'b'), dir('c')] };

    const cases: [DraggedItems, DropTarget | null, boolean, string][] = [
      [fromDisk, null, false, 'a.txt'],
      [three, null, true, '3 éléments'],
      [fromDisk, local('/home/ana'), true, 'a.txt'],
      [fromDisk, local('/home/ana/docs'), false, 'Déplacer a.txt vers docs'],
      [fromDisk, local('/home/ana/docs'), true, 'Copier a.txt vers docs'],
      [three, on(s2, '/srv/www'), false, 'Envoyer 3 éléments vers www'],
      [fromS1, local('/home/ana'), true, 'Télécharger a.txt dans ana'],
      [fromS1, on(s1, '/srv'), true, 'a.txt'],
      [fromS1, on(s1, '/'), true, 'Copier a.txt vers /'],
      [fromS1, on(s2, '/srv'), false, 'Déplacer a.txt vers srv'],
    ];
    for (const [items, target, alt, expected] of cases) {
      expect(router.describe(items, target, alt), `${expected}`).toBe(expected);
    }
  });
});

describe('DragRouter.drop', () => {
  let s1: OpenTab;
  let s2: OpenTab;
  let ftp: OpenTab;
  let readOnly: OpenTab;
  let focused: OpenTab;
  let uploadInto: ReturnType<typeof vi.spyOn>;
  let downloadInto: ReturnType<typeof vi.spyOn>;

  beforeEach(async () => {
    emptyHost();
    s1 = await openTab('h1', '/srv');
    s2 = await openTab('h2', '/srv');
    ftp = await openTab('h3', '/pub', { protocol: 'ftp' });
    readOnly = await openTab('h4', '/srv', { protection: 'readonly' });
    focused = readOnly;
    const actions = TestBed.inject(FileActions);
    uploadInto = vi.spyOn(actions, 'uploadInto').mockResolvedValue(true);
    downloadInto = vi.spyOn(actions, 'downloadInto').mockResolvedValue(undefined);
  });

  const drop = (items: DraggedItems, target: DropTarget, alt = false) =>
    TestBed.inject(DragRouter).drop(items, target, alt);
  const on = (tab: OpenTab, path: string): DropTarget => ({ kind: 'remote', session: tab.tab, dir: path, via: 'row' });
  const local = (path: string): DropTarget => ({ kind: 'local', dir: path, via: 'row' });
  const toasts = () =>
    TestBed.inject(ToastCenter)
      .toasts()
      .map((toast) => [toast.message, toast.detail, toast.key]);
  const nothingStarted = () => {
    expect(uploadInto).not.toHaveBeenCalled();
    expect(downloadInto).not.toHaveBeenCalled();
    for (const tab of [s1, s2, ftp, readOnly]) {
      expect(tab.clipboard.receiveDrop).not.toHaveBeenCalled();
      expect(tab.clipboard.dropOnDisk).not.toHaveBeenCalled();
    }
  };

  it.each<[string, () => DraggedItems, () => DropTarget]>([
    [
      'a server folder into its own subfolder',
      () => ({ from: 's1', fromDir: '/srv', entries: [dir('www')] }),
      () => on(s1, '/srv/www/html'),
    ],
    ['a server folder onto itself', () => ({ from: 's1', fromDir: '/', entries: [dir('srv')] }), () => on(s1, '/srv')],
    [
      'a local folder into itself',
      () => ({ from: 'local', fromDir: '/home/ana', entries: [dir('docs')] }),
      () => local('/home/ana/docs/'),
    ],
  ])('refuses %s with the "lui-même" toast', async (_case, items, target) => {
    expect(await drop(items(), target())).toBe(false);
    expect(toasts()).toEqual([['Un dossier ne peut pas être déposé dans lui-même', undefined, undefined]]);
    nothingStarted();
  });

  it('lets a folder go to a same-named folder of another session, as a move or with Alt a copy', async () => {
    const items: DraggedItems = { from: 's1', fromDir: '/srv', entries: [dir('www'), ...files('a.txt')] };
    expect(await drop(items, on(s2, '/srv/www'))).toBe(true);
    expect(await drop(items, on(s2, '/srv/www'), true)).toBe(true);
    expect(s2.clipboard.receiveDrop.mock.calls).toEqual([
      [{ connectionId: 'u@h1:22#1', host: 'h1', fromDir: '/srv', copy: false, entries: items.entries }, '/srv/www'],
      [{ connectionId: 'u@h1:22#1', host: 'h1', fromDir: '/srv', copy: true, entries: items.entries }, '/srv/www'],
    ]);
    expect(toasts()).toEqual([]);
  });

  it('refuses server-to-server drops involving FTP with one keyed toast, and downloads from FTP to the disk', async () => {
    const items: DraggedItems = { from: ftp.tab.id, fromDir: '/pub', entries: files('a.txt') };
    expect(await drop(items, on(s1, '/srv'))).toBe(false);
    expect(await drop({ ...items, from: 's1', fromDir: '/srv' }, on(ftp, '/pub/in'))).toBe(false);
    expect(toasts()).toEqual([
      ['Dépôt impossible sur une connexion FTP', 'La copie entre serveurs passe par SFTP.', 'drop-ftp'],
    ]);
    nothingStarted();

    expect(await drop(items, local('/home/ana'))).toBe(true);
    expect(downloadInto).toHaveBeenCalledWith(
      ftp.remote,
      [{ name: 'a.txt', isDir: false, size: 0 }],
      '/pub',
      '/home/ana',
    );
  });

  it('refuses any drop on a read-only server', async () => {
    const fromDisk: DraggedItems = { from: 'local', fromDir: '/home/ana', entries: files('a.txt') };
    const fromS1: DraggedItems = { from: 's1', fromDir: '/srv', entries: files('a.txt') };
    expect(await drop(fromDisk, on(readOnly, '/srv'))).toBe(false);
    expect(await drop(fromS1, on(readOnly, '/srv'))).toBe(false);
    expect(toasts().map(([message]) => message)).toEqual([
      'Serveur en lecture seule : dépôt refusé.',
      'Serveur en lecture seule : dépôt refusé.',
    ]);
    nothingStarted();
  });

  it('uploads local entries, folders included, into the server folder', async () => {
    const items: DraggedItems = { from: 'local', fromDir: '/home/ana', entries: [dir('docs'), ...files('a.txt')] };
    expect(await drop(items, on(ftp, '/pub/in'))).toBe(true);
    expect(uploadInto).toHaveBeenCalledWith(ftp.remote, [
      { localPath: '/home/ana/docs', remotePath: '/pub/in/docs', name: 'docs', isDir: true },
      { localPath: '/home/ana/a.txt', remotePath: '/pub/in/a.txt', name: 'a.txt', isDir: false },
    ]);
  });

  it('downloads server files into a local folder; folders alone start nothing', async () => {
    const items: DraggedItems = { from: 's2', fromDir: '/srv', entries: [dir('www'), ...files('a.txt')] };
    expect(await drop(items, local('/home/ana/docs'))).toBe(true);
    expect(downloadInto).toHaveBeenCalledWith(
      s2.remote,
      [
        { name: 'www', isDir: true, size: 0 },
        { name: 'a.txt', isDir: false, size: 0 },
      ],
      '/srv',
      '/home/ana/docs',
    );
    expect(await drop({ ...items, entries: [dir('www')] }, local('/home/ana'))).toBe(false);
  });

  it('moves or copies on the disk through the focused tab, counted by what was handled', async () => {
    const items: DraggedItems = { from: 'local', fromDir: '/home/ana', entries: files('a.txt') };
    expect(await drop(items, local('/home/ana/docs'), true)).toBe(true);
    expect(focused.clipboard.dropOnDisk).toHaveBeenCalledWith(items.entries, '/home/ana', '/home/ana/docs', true);
    focused.clipboard.dropOnDisk.mockResolvedValueOnce(0);
    expect(await drop(items, local('/tmp'))).toBe(false);
  });

  it('does nothing for a drop on the folder the entries are in', async () => {
    expect(await drop({ from: 's1', fromDir: '/srv', entries: files('a.txt') }, on(s1, '/srv/'))).toBe(false);
    expect(await drop({ from: 'local', fromDir: '/home/ana', entries: files('a.txt') }, local('/home/ana'))).toBe(
      false,
    );
    expect(toasts()).toEqual([]);
    nothingStarted();
  });
});

// Files dragged from the system's file manager, as the host reports them over the window.
import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ToastCenter } from '../../core/toasts/toast-center';
import { installFakeHost, type FakeHost } from '../../../testing/fake-host';
import { DragHint } from '../drag/drag-hint';
import { chain, mount, openTab, stackElements, type OpenTab } from '../drag/drag-test-kit';
import { FileActions } from '../actions/file-actions';
import { LocalFiles } from '../local/local-files';
import { FILE_DRAG_EVENT, OsDrops, dropScale } from './os-drops';

describe('dropScale', () => {
  it.each<[string, { x: number; y: number }, unknown, number, number]>([
    ['physical positions on a ratio 2 screen', { x: 400, y: 300 }, [200, 150], 2, 2],
    ['logical positions on a ratio 2 screen', { x: 200, y: 150 }, [200.4, 150.2], 2, 1],
    ['the larger coordinate decides: y here', { x: 7, y: 300 }, [3, 150], 2, 2],
    ['a ratio nearer 1 than the device ratio', { x: 130, y: 0 }, [100, 0], 2, 1],
    ['a cursor at the corner cannot be compared', { x: 40, y: 30 }, [0, 0], 1.5, 1.5],
    ['a cursor read on the other side of the corner', { x: 40, y: 30 }, [-20, 10], 2, 2],
    ['an answer that is not a point', { x: 40, y: 30 }, { x: 20, y: 15 }, 2, 2],
  ])('%s', (_case, position, cursor, deviceRatio, scale) => {
    expect(dropScale(position, cursor, deviceRatio)).toBe(scale);
  });
});

describe('OsDrops', () => {
  let host: FakeHost;
  let cursor: () => unknown;
  let s1: OpenTab;
  let readOnly: OpenTab;
  let uploadInto: ReturnType<typeof vi.spyOn>;
  let restoreStack: () => void;
  let deviceRatio: number;

  beforeEach(async () => {
    let connections = 0;
    cursor = () => [10, 5];
    host = installFakeHost((cmd, args) => {
      if (cmd === 'sftp_connect') return `u@h${++connections}:22#${connections}`;
      if (cmd.endsWith('_list_dir') || cmd === 'sftp_active_connections') return [];
      if (cmd === 'cursor_client_point') return cursor();
      if (cmd === 'local_stat') return { exists: true, isDir: !String(args['path']).endsWith('.txt'), size: 0 };
      return null;
    });
    s1 = await openTab('h1', '/srv');
    readOnly = await openTab('h2', '/srv', { protection: 'readonly' });
    TestBed.inject(LocalFiles);
    // x (in CSS pixels) picks what is under the pointer: 10 a folder row of s1, 20 s1's pane itself, 30 the
    // read-only session's pane, 40 the local pane; elsewhere nothing.
    const byId = mount(`
      <div id="s1" data-session-pane="s1"><div id="www" data-entry="www" data-dir="true"></div></div>
      <div id="s2" data-session-pane="s2"></div>
      <div id="local" data-dock-panel="local"></div>
    `);
    const at: Record<number, string> = { 10: 'www', 20: 's1', 30: 's2', 40: 'local' };
    restoreStack = stackElements((x) => (at[x] ? chain(byId(at[x])) : []));
    deviceRatio = 2;
    Object.defineProperty(window, 'devicePixelRatio', { get: () => deviceRatio, configurable: true });
    uploadInto = vi.spyOn(TestBed.inject(FileActions), 'uploadInto').mockResolvedValue(true);
    drops().start();
  });
  afterEach(() => {
    drops().stop();
    restoreStack();
    delete (window as { devicePixelRatio?: number }).devicePixelRatio;
    document.body.innerHTML = '';
    sessionStorage.clear();
  });

  const drops = () => TestBed.inject(OsDrops);
  const hint = () => TestBed.inject(DragHint).hint();
  const toasts = () =>
    TestBed.inject(ToastCenter)
      .toasts()
      .map((toast) => [toast.kind, toast.message]);
  // Lets the reports, the bridge calls and the uploads they start run their course.
  const settle = async () => {
    for (let turn = 0; turn < 5; turn++) await new Promise((resolve) => setTimeout(resolve));
  };
  const report = async (payload: unknown) => {
    window.__velmarEvent!(FILE_DRAG_EVENT, payload);
    await settle();
  };
  const dropAt = (x: number, y: number, paths: string[]) => report({ phase: 'drop', x, y, paths });

  it('measures the scale on enter and keeps it for the drag: physical positions land on the row under the pointer', async () => {
    await report({ phase: 'enter', x: 20, y: 10 });
    expect(hint()).toEqual({ sessionId: 's1', dir: 'www', over: 'www' });
    expect(drops().receiving()).toBeNull();
    await report({ phase: 'over', x: 40, y: 10 });
    expect(hint()).toEqual({ sessionId: 's1' });
    expect(drops().receiving()).toBe(s1.tab);
    await dropAt(20, 10, ['/home/ana/notes.txt']);
    expect(host.callsTo('cursor_client_point')).toHaveLength(1);
    expect(uploadInto).toHaveBeenCalledWith(s1.remote, [
      { localPath: '/home/ana/notes.txt', remotePath: '/srv/www/notes.txt', name: 'notes.txt', isDir: false },
    ]);
    expect(hint()).toBeNull();
    expect(drops().receiving()).toBeNull();
  });

  it('takes logical positions as they are, and falls back to the device ratio when the cursor cannot be read', async () => {
    cursor = () => [20, 10];
    await report({ phase: 'enter', x: 20, y: 10 });
    expect(drops().receiving()).toBe(s1.tab);
    await report({ phase: 'leave', x: 20, y: 10 });
    expect(hint()).toBeNull();

    cursor = () => {
      throw 'no pointer device';
    };
    await report({ phase: 'enter', x: 20, y: 10 });
    await dropAt(20, 10, ['/home/ana/site']);
    expect(host.callsTo('cursor_client_point')).toHaveLength(2);
    expect(uploadInto).toHaveBeenCalledWith(s1.remote, [
      { localPath: '/home/ana/site', remotePath: '/srv/www/site', name: 'site', isDir: true },
    ]);
  });

  it('uploads each dropped path into the folder aimed at, with its folder flag; the root is not a name', async () => {
    deviceRatio = 1;
    cursor = () => [20, 10];
    await report({ phase: 'enter', x: 20, y: 10 });
    await dropAt(20, 10, ['/home/ana/a b.txt', '/home/ana/site/', '/']);
    expect(uploadInto).toHaveBeenCalledTimes(1);
    expect(uploadInto).toHaveBeenCalledWith(s1.remote, [
      { localPath: '/home/ana/a b.txt', remotePath: '/srv/a b.txt', name: 'a b.txt', isDir: false },
      { localPath: '/home/ana/site/', remotePath: '/srv/site', name: 'site', isDir: true },
    ]);
    expect(host.callsTo('local_stat').map((call) => call.args)).toEqual([
      { path: '/home/ana/a b.txt' },
      { path: '/home/ana/site/' },
    ]);
  });

  it('refuses the local pane with a toast and uploads nothing', async () => {
    cursor = () => [40, 10];
    deviceRatio = 1;
    await report({ phase: 'enter', x: 40, y: 10 });
    expect(hint()).toBeNull();
    await dropAt(40, 10, ['/home/ana/notes.txt']);
    expect(toasts()).toEqual([
      ['info', 'Le dépôt depuis le gestionnaire de fichiers vise un serveur, pas le disque local.'],
    ]);
    expect(uploadInto).not.toHaveBeenCalled();
  });

  it('refuses a read-only session through its error, and uploads nothing', async () => {
    cursor = () => [30, 10];
    deviceRatio = 1;
    await report({ phase: 'enter', x: 30, y: 10 });
    await dropAt(30, 10, ['/home/ana/notes.txt']);
    expect(readOnly.remote.error()).toBe('Serveur en lecture seule : dépôt refusé.');
    expect(s1.remote.error()).toBeNull();
    expect(uploadInto).not.toHaveBeenCalled();
    expect(host.callsTo('local_stat')).toEqual([]);
  });

  it('aims at the focused session’s own folder where nothing is under the pointer', async () => {
    deviceRatio = 1;
    cursor = () => [90, 10];
    await report({ phase: 'enter', x: 90, y: 10 });
    // The read-only tab, opened last, has the focus.
    expect(drops().receiving()).toBe(readOnly.tab);
    expect(hint()).toEqual({ sessionId: 's2' });
    await report({ phase: 'leave', x: 90, y: 10 });
    expect(drops().receiving()).toBeNull();
    expect(hint()).toBeNull();
  });

  it('ignores reports it cannot read, and every report once stopped', async () => {
    await report({ phase: 'drop', x: 'a', y: 10, paths: ['/x'] });
    await report({ phase: 'hover', x: 20, y: 10 });
    await report(null);
    drops().stop();
    await report({ phase: 'enter', x: 20, y: 10 });
    await dropAt(20, 10, ['/home/ana/notes.txt']);
    expect(host.callsTo('cursor_client_point')).toEqual([]);
    expect(uploadInto).not.toHaveBeenCalled();
    expect(hint()).toBeNull();
  });
});

import { Component, Injector, inject } from '@angular/core';
import { TestBed, type ComponentFixture } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { TAB_SESSION_ID } from '../../core/session-scope';
import { SettingsStore } from '../../core/settings/settings-store';
import { RemoteSession } from '../../sessions/remote-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { installFakeHost, type FakeHost } from '../../../testing/fake-host';
import { ANIMATION_FRAMES } from '../drag/animation-frames';
import { DragHint } from '../drag/drag-hint';
import { DragRouter } from '../drag/drag-router';
import { ManualFrames } from '../drag/manual-frames';
import { LocalFiles } from '../local/local-files';
import { LocalTree } from './local-tree';
import { RemoteTree } from './remote-tree';
import { ServerTree } from './server-tree';
import { ROW_BATCHES, ServerTreeNode } from './server-tree-node';

/** The local pane's way of showing its tree. */
@Component({
  imports: [ServerTreeNode],
  template: `<app-server-tree-node paneTree [node]="tree.root()" [local]="true" />`,
})
class LocalPaneTree {
  readonly tree = inject(LocalTree);
}

const REFUSED = 'VELMAR_ERR:read_dir\u001f/home/ana/secret : Permission denied';

function disk(): FakeHost {
  const folders: Record<string, { name: string; is_dir: boolean; size: number }[]> = {
    '/': [{ name: 'home', is_dir: true, size: 0 }],
    '/home': [{ name: 'ana', is_dir: true, size: 0 }],
    '/home/ana': [
      { name: 'notes.txt', is_dir: false, size: 3 },
      { name: 'secret', is_dir: true, size: 0 },
      { name: '.config', is_dir: true, size: 0 },
      { name: 'docs', is_dir: true, size: 0 },
    ],
    '/home/ana/docs': [{ name: '.keep', is_dir: false, size: 0 }],
    '/home/ana/.config': [],
  };
  return installFakeHost((cmd, args) => {
    const path = String(args['path']);
    if (cmd !== 'local_list_dir') return null;
    if (path === '/home/ana/secret') throw REFUSED;
    const found = folders[path];
    if (!found) throw `VELMAR_ERR:read_dir\u001f${path} : No such file or directory`;
    return found;
  });
}

describe('tree rows', () => {
  let fixture: ComponentFixture<LocalPaneTree>;
  afterEach(() => fixture?.destroy());

  const host = () => fixture.nativeElement as HTMLElement;
  const rows = () => [...host().querySelectorAll<HTMLElement>('[data-testid="tree-node"]')];
  const paths = () => rows().map((row) => row.getAttribute('data-tree-path'));
  const row = (path: string) => rows().find((found) => found.getAttribute('data-tree-path') === path)!;
  const childrenOf = (path: string) => row(path).nextElementSibling as HTMLElement | null;
  const chevron = (path: string) => row(path).querySelector<HTMLButtonElement>('[data-testid="tree-chevron"]')!;

  async function opened(): Promise<FakeHost> {
    const fake = disk();
    fixture = TestBed.createComponent(LocalPaneTree);
    await TestBed.inject(LocalFiles).listDir('/home/ana');
    await expect
      .poll(paths)
      .toEqual(['/', '/home', '/home/ana', '/home/ana/docs', '/home/ana/secret', '/home/ana/notes.txt']);
    return fake;
  }

  it('follows the local listing, hides dotted names unless hidden files are shown, and marks the current folder', async () => {
    await opened();
    expect(row('/home/ana').classList.contains('active')).toBe(true);
    expect(row('/home').classList.contains('active')).toBe(false);

    TestBed.inject(SettingsStore).update({ showHidden: true });
    await expect.poll(paths).toContain('/home/ana/.config');
    expect(paths().indexOf('/home/ana/.config')).toBe(3);
  });

  it('shows "vide" under a folder whose entries are all hidden, and the entry once hidden files are shown', async () => {
    await opened();
    chevron('/home/ana/docs').click();
    await expect.poll(() => childrenOf('/home/ana/docs')?.textContent?.trim()).toBe('vide');
    expect(chevron('/home/ana/docs').getAttribute('aria-label')).toBe('Replier docs');
    expect(chevron('/home/ana/secret').getAttribute('aria-label')).toBe('Déplier secret');

    TestBed.inject(SettingsStore).update({ showHidden: true });
    await expect.poll(paths).toContain('/home/ana/docs/.keep');
    expect(host().querySelector('[data-testid="tree-empty"]')).toBeNull();
  });

  it('shows "lecture refusée" under a folder that cannot be read, titled with the reason', async () => {
    await opened();
    chevron('/home/ana/secret').click();
    await expect.poll(() => host().querySelector('[data-testid="tree-refused"]')).not.toBeNull();
    const refused = host().querySelector<HTMLElement>('[data-testid="tree-refused"]')!;
    expect(refused.textContent?.trim()).toBe('lecture refusée');
    expect(refused.title).toBe('/home/ana/secret : Permission denied');
    expect(row('/home/ana/secret').getAttribute('aria-expanded')).toBe('true');
  });

  it('marks folders as drop targets of the local side, files only by their side', async () => {
    await opened();
    expect(row('/home/ana/docs').getAttribute('data-drop-dir')).toBe('/home/ana/docs');
    expect(row('/home/ana/notes.txt').hasAttribute('data-drop-dir')).toBe(false);
    expect(rows().every((found) => found.getAttribute('data-drop-scope') === 'local')).toBe(true);
    expect(row('/home/ana/notes.txt').querySelector('[data-testid="tree-label"]')?.getAttribute('title')).toBe(
      '/home/ana/notes.txt',
    );
  });

  it('selects on click, extends with Shift, toggles with Ctrl, and ignores the root', async () => {
    await opened();
    const tree = TestBed.inject(LocalTree);
    const click = (path: string, init: MouseEventInit = {}) =>
      row(path).dispatchEvent(new MouseEvent('click', { bubbles: true, ...init }));

    click('/');
    expect(tree.selection().size).toBe(0);
    click('/home/ana/docs');
    click('/home/ana/notes.txt', { shiftKey: true });
    expect([...tree.selection()]).toEqual(['/home/ana/docs', '/home/ana/secret', '/home/ana/notes.txt']);
    click('/home/ana/secret', { ctrlKey: true });
    expect([...tree.selection()]).toEqual(['/home/ana/docs', '/home/ana/notes.txt']);
    await expect.poll(() => row('/home/ana/docs').classList.contains('picked')).toBe(true);
    expect(row('/home/ana/docs').classList.contains('joined-below')).toBe(false);

    click('/home/ana/secret', { ctrlKey: true });
    await expect.poll(() => row('/home/ana/docs').classList.contains('joined-below')).toBe(true);
    expect(row('/home/ana/secret').classList.contains('joined-above')).toBe(true);
  });

  describe('dragging', () => {
    const pointer = (type: string, x: number, y: number, init: PointerEventInit = {}) =>
      new PointerEvent(type, { clientX: x, clientY: y, pointerId: 1, bubbles: true, ...init });

    async function dragging() {
      const frames = new ManualFrames();
      TestBed.configureTestingModule({ providers: [{ provide: ANIMATION_FRAMES, useValue: frames }] });
      await opened();
      const drop = vi.spyOn(TestBed.inject(DragRouter), 'drop').mockResolvedValue(true);
      /** Presses the row, moves 10 px and lets a frame pass. */
      const drag = (path: string, init?: PointerEventInit) => {
        row(path).dispatchEvent(pointer('pointerdown', 10, 10, init));
        document.dispatchEvent(pointer('pointermove', 10, 20));
        frames.next();
      };
      return { drop, drag, hint: TestBed.inject(DragHint), tree: TestBed.inject(LocalTree) };
    }

    it('drags the selected nodes that share the pressed node’s parent, or the pressed node alone', async () => {
      const { drag, hint, tree } = await dragging();
      tree.selectPaths(['/home', '/home/ana/docs', '/home/ana/notes.txt']);
      drag('/home/ana/notes.txt');
      expect(hint.items()).toEqual({
        from: 'local',
        fromDir: '/home/ana',
        entries: [
          { name: 'docs', isDir: true },
          { name: 'notes.txt', isDir: false },
        ],
      });
      document.dispatchEvent(pointer('pointercancel', 10, 20));
      expect(hint.items()).toBeNull();

      drag('/home/ana/secret');
      expect(hint.items()?.entries).toEqual([{ name: 'secret', isDir: true }]);
      document.dispatchEvent(pointer('pointercancel', 10, 20));
      drag('/');
      expect(hint.items()).toBeNull();
    });

    it('drops through the router with Alt as the copy flag, then ignores the click of the release only', async () => {
      const { drop, drag, tree } = await dragging();
      tree.selectOnly('/home/ana/docs');
      drag('/home/ana/notes.txt');
      document.dispatchEvent(pointer('pointerup', 10, 30, { altKey: true }));
      expect(drop).toHaveBeenCalledWith(
        { from: 'local', fromDir: '/home/ana', entries: [{ name: 'notes.txt', isDir: false }] },
        null,
        true,
      );
      expect(TestBed.inject(DragHint).items()).toBeNull();

      row('/home/ana/notes.txt').dispatchEvent(new MouseEvent('click', { bubbles: true }));
      expect([...tree.selection()]).toEqual(['/home/ana/docs']);
      row('/home/ana/notes.txt').dispatchEvent(pointer('pointerdown', 10, 10));
      document.dispatchEvent(pointer('pointerup', 10, 10));
      row('/home/ana/notes.txt').dispatchEvent(new MouseEvent('click', { bubbles: true }));
      expect([...tree.selection()]).toEqual(['/home/ana/notes.txt']);
    });

    it('marks the folder the drag hint points at, on its own side only', async () => {
      const { hint } = await dragging();
      const marked = () => rows().filter((found) => found.hasAttribute('data-drop-target'));
      hint.set({ sessionId: 'local', path: '/home/ana/docs' });
      await expect.poll(marked).toEqual([row('/home/ana/docs')]);
      hint.set({ sessionId: 's1', path: '/home/ana/docs' });
      await expect.poll(marked).toEqual([]);
    });
  });

  it('opens a folder in the local listing on double-click and shows a file in the file manager', async () => {
    const fake = await opened();
    row('/home').dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    await expect.poll(() => TestBed.inject(LocalFiles).currentPath()).toBe('/home');
    row('/home/ana/notes.txt').dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    await expect
      .poll(() => fake.callsTo('plugin:opener|reveal_item_in_dir').map((call) => call.args))
      .toEqual([{ path: '/home/ana/notes.txt' }]);
  });
});

describe('a big folder', () => {
  const FIRST = 20;
  const MORE = 10;

  it('draws its first rows at once and the others a batch per frame', async () => {
    const frames: (() => void)[] = [];
    TestBed.configureTestingModule({
      providers: [
        {
          provide: ROW_BATCHES,
          useValue: {
            first: FIRST,
            more: MORE,
            nextFrame: (run: () => void) => {
              frames.push(run);
              return () => {
                const at = frames.indexOf(run);
                if (at >= 0) frames.splice(at, 1);
              };
            },
          },
        },
      ],
    });
    const count = FIRST + MORE + 3;
    const entries = Array.from({ length: count }, (_, index) => ({
      name: `f${String(index).padStart(5, '0')}`,
      is_dir: false,
      size: 1,
    }));
    installFakeHost((cmd, args) => {
      if (cmd !== 'local_list_dir') return null;
      return args['path'] === '/' ? [{ name: 'big', is_dir: true, size: 0 }] : entries;
    });
    const fixture = TestBed.createComponent(LocalPaneTree);
    const element = fixture.nativeElement as HTMLElement;
    const drawn = () => element.querySelectorAll('[data-testid="tree-node"]').length;
    await TestBed.inject(LocalFiles).listDir('/big');
    await expect.poll(drawn).toBe(2 + FIRST);

    frames.shift()!();
    await expect.poll(drawn).toBe(2 + FIRST + MORE);
    frames.shift()!();
    await expect.poll(drawn).toBe(2 + count);
    await fixture.whenStable();
    expect(frames).toHaveLength(0);
    const last = [...element.querySelectorAll('[data-tree-path]')].at(-1);
    expect(last?.getAttribute('data-tree-path')).toBe(`/big/f${String(count - 1).padStart(5, '0')}`);
    fixture.destroy();
  });
});

describe('the tree panel', () => {
  it('shows the focused tab’s server tree, its rows on the remote side', async () => {
    installFakeHost((cmd, args) => {
      if (cmd === 'sftp_active_connections') return [];
      if (cmd === 'sftp_connect') return 'u@h:22#1';
      if (cmd === 'sftp_list_dir' && args['path'] === '/') return [{ name: 'srv', is_dir: true, size: 0 }];
      return [];
    });
    const tab = TestBed.inject(TabSessions).create();
    const injector = Injector.create({
      providers: [RemoteSession, RemoteTree, { provide: TAB_SESSION_ID, useValue: tab.id }],
      parent: TestBed.inject(Injector),
    });
    const remote = injector.get(RemoteSession);
    tab.attach(remote, injector);
    const fixture = TestBed.createComponent(ServerTree);
    const element = fixture.nativeElement as HTMLElement;
    await fixture.whenStable();
    expect(element.querySelector('.head')?.textContent?.trim()).toBe('Serveur');

    await remote.connect({ host: 'h', port: 22, user: 'u', authMethod: 'password', password: 'pw', anchor: '/' });
    await expect
      .poll(() => [...element.querySelectorAll('[data-tree-path]')].map((row) => row.getAttribute('data-tree-path')))
      .toEqual(['/', '/srv']);
    expect(element.querySelector('[data-tree-path="/srv"]')?.getAttribute('data-drop-scope')).toBe('remote');
    expect(element.querySelector('[data-tree-path="/"]')?.classList.contains('active')).toBe(true);
    fixture.destroy();
    sessionStorage.clear();
  });
});

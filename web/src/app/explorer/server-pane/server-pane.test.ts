import { Injector, afterNextRender } from '@angular/core';
import { TestBed, type ComponentFixture } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TAB_SESSION_ID } from '../../core/session-scope';
import { ToastCenter } from '../../core/toasts/toast-center';
import type { ConnectRequest } from '../../sessions/connect-request';
import type { RawEntry } from '../../sessions/directory-listing';
import { ComparePick } from '../../sessions/compare-pick';
import { PREVIEW_OPENER } from '../../sessions/preview-opener';
import { RemoteSession } from '../../sessions/remote-session';
import { DockLayout } from '../../workbench/dock/dock-service';
import { TabSession } from '../../sessions/tab-session';
import { installFakeHost, type CommandAnswer, type FakeHost } from '../../../testing/fake-host';
import { ANIMATION_FRAMES } from '../drag/animation-frames';
import { DragHint } from '../drag/drag-hint';
import { ManualFrames } from '../drag/manual-frames';
import { DRAGGING_CLASS } from '../drag/pointer-drag';
import { FileActions } from '../actions/file-actions';
import { PermissionsState } from '../files/permissions-state';
import { TransferQueue } from '../actions/transfer-queue';
import { FEED_INTERVAL_MS, ROW_HEIGHT, ServerPane } from './server-pane';
import { waitForState } from '../../../testing/wait-for-state';

/** What the pane asked the tab's preview to open. */
let opened: [string, string][] = [];

const REQUEST: ConnectRequest = { host: 'h', port: 22, user: 'u', password: 'pw', anchor: '/srv' };

const raw = (name: string, isDir = false): RawEntry => ({ name, is_dir: isDir, size: 100 });

interface Pane {
  fixture: ComponentFixture<ServerPane>;
  pane: ServerPane;
  remote: RemoteSession;
  host: FakeHost;
  element: HTMLElement;
}

/** A pane on a connected session whose folders answer from `folders` (path → entries); `answer` goes first. */
async function paneOn(
  folders: Record<string, RawEntry[]>,
  request: Partial<ConnectRequest> = {},
  answer?: CommandAnswer,
): Promise<Pane> {
  const host = installFakeHost((cmd, args) => {
    const given = answer?.(cmd, args);
    if (given !== undefined) return given;
    if (cmd === 'sftp_active_connections') return [];
    if (cmd === 'sftp_connect') return 'u@h:22#1';
    if (cmd === 'ftp_connect') return 'ftp://u@h:21#1';
    if (cmd.endsWith('_list_dir')) return folders[String(args['path'])] ?? [];
    return null;
  });
  TestBed.configureTestingModule({
    providers: [
      RemoteSession,
      PermissionsState,
      TransferQueue,
      { provide: TAB_SESSION_ID, useValue: 's1' },
      { provide: PREVIEW_OPENER, useValue: { openFile: (path: string, name: string) => opened.push([path, name]) } },
    ],
  });
  const remote = TestBed.inject(RemoteSession);
  await remote.connect({ ...REQUEST, ...request });
  const tab = new TabSession('s1');
  tab.attach(remote, TestBed.inject(Injector));
  const fixture = TestBed.createComponent(ServerPane);
  fixture.componentRef.setInput('session', tab);
  await fixture.whenStable();
  return { fixture, pane: fixture.componentInstance, remote, host, element: fixture.nativeElement as HTMLElement };
}

const list = (element: HTMLElement) => element.querySelector<HTMLElement>('[data-testid="server-list"]')!;
const row = (element: HTMLElement, name: string) => element.querySelector<HTMLElement>(`[data-entry="${name}"]`)!;
const drawnNames = (element: HTMLElement) =>
  [...element.querySelectorAll('[data-entry]')].map((node) => node.getAttribute('data-entry'));
const selected = (remote: RemoteSession) => [...remote.selection()].sort();

function click(target: Element, keys: MouseEventInit = {}): void {
  target.dispatchEvent(new MouseEvent('click', { bubbles: true, ...keys }));
}

function key(target: Element, name: string, shiftKey = false): void {
  target.dispatchEvent(new KeyboardEvent('keydown', { key: name, shiftKey, bubbles: true, cancelable: true }));
}

afterEach(() => {
  vi.unstubAllGlobals();
  sessionStorage.clear();
});

describe('ServerPane selection', () => {
  const FIVE = { '/srv': ['a', 'b', 'c', 'd', 'e'].map((name) => raw(name)) };

  it('selects with plain, shift, ctrl and ctrl+shift clicks, and a click on empty space clears', async () => {
    const { fixture, remote, element } = await paneOn(FIVE);
    const steps: [string, MouseEventInit, string[]][] = [
      ['b', {}, ['b']],
      ['d', { shiftKey: true }, ['b', 'c', 'd']],
      ['a', { ctrlKey: true }, ['a', 'b', 'c', 'd']],
      ['e', { ctrlKey: true, shiftKey: true }, ['a', 'b', 'c', 'd', 'e']],
      ['c', { metaKey: true }, ['a', 'b', 'd', 'e']],
      ['c', {}, ['c']],
    ];
    for (const [name, keys, expected] of steps) {
      click(row(element, name), keys);
      expect(selected(remote), `${name} ${JSON.stringify(keys)}`).toEqual(expected);
    }
    await fixture.whenStable();
    expect(row(element, 'c').getAttribute('aria-selected')).toBe('true');
    expect(element.querySelector('[data-testid="selection-bar"]')).not.toBeNull();

    click(list(element));
    expect(selected(remote)).toEqual([]);
    await fixture.whenStable();
    expect(element.querySelector('[data-testid="selection-bar"]')).toBeNull();
  });

  it('moves with the arrow keys, extends with shift, scrolls the row into view, and Escape clears', async () => {
    const names = Array.from({ length: 30 }, (_, index) => `f${String(index).padStart(2, '0')}`);
    const { fixture, remote, element } = await paneOn({ '/srv': names.map((name) => raw(name)) });
    const view = list(element);
    Object.defineProperty(view, 'clientHeight', { value: 10 * ROW_HEIGHT, configurable: true });

    key(view, 'ArrowDown');
    expect(selected(remote)).toEqual(['f00']);
    for (let step = 0; step < 12; step++) key(view, 'ArrowDown');
    expect(selected(remote)).toEqual(['f12']);
    // Row 12 ends at 13 rows; a view of 10 rows scrolls by 3.
    expect(view.scrollTop).toBe(3 * ROW_HEIGHT);

    key(view, 'ArrowDown', true);
    key(view, 'ArrowDown', true);
    expect(selected(remote)).toEqual(['f12', 'f13', 'f14']);
    key(view, 'ArrowUp');
    expect(selected(remote)).toEqual(['f13']);

    for (let step = 0; step < 40; step++) key(view, 'ArrowUp');
    expect(selected(remote)).toEqual(['f00']);
    expect(view.scrollTop).toBe(0);

    key(view, 'Escape');
    expect(selected(remote)).toEqual([]);
    await fixture.whenStable();
    expect(element.querySelector('.picked')).toBeNull();
  });
});

describe('ServerPane filter', () => {
  const FOLDER = {
    '/srv': [raw('logs', true), raw('www', true), raw('app.log'), raw('error.log'), raw('README'), raw('.env')],
  };

  it('counts shown rows among the visible ones, switches kind, and Escape clears then closes', async () => {
    const { fixture, remote, element } = await paneOn(FOLDER);
    click(element.querySelector('[data-testid="server-filter-toggle"]')!);
    await fixture.whenStable();
    const field = element.querySelector<HTMLInputElement>('[data-testid="server-filter-field"]')!;
    expect(document.activeElement).toBe(field);
    expect(element.querySelector('[data-testid="server-filter-count"]')).toBeNull();

    field.value = 'log';
    field.dispatchEvent(new Event('input'));
    await fixture.whenStable();
    expect(remote.filter()).toBe('log');
    // ".env" is hidden: it counts neither as shown nor in the total.
    expect(element.querySelector('[data-testid="server-filter-count"]')!.textContent!.trim()).toBe('3 sur 5');
    expect(drawnNames(element)).toEqual(['logs', 'app.log', 'error.log']);

    click(element.querySelector('[data-testid="server-filter-kind"] [data-value="files"]')!);
    await fixture.whenStable();
    expect(remote.kindFilter()).toBe('files');
    expect(drawnNames(element)).toEqual(['app.log', 'error.log']);
    expect(element.querySelector('[data-testid="server-filter-count"]')!.textContent!.trim()).toBe('2 sur 5');

    key(field, 'Escape');
    await fixture.whenStable();
    expect(remote.filter()).toBe('');
    expect(element.querySelector('[data-testid="server-filter-field"]')).not.toBeNull();
    // The kind alone still filters: the count stays.
    expect(element.querySelector('[data-testid="server-filter-count"]')!.textContent!.trim()).toBe('3 sur 5');

    key(field, 'Escape');
    await fixture.whenStable();
    expect(element.querySelector('[data-testid="server-filter-field"]')).toBeNull();
    expect(remote.kindFilter()).toBe('all');
    expect(drawnNames(element)).toEqual(['logs', 'www', 'app.log', 'error.log', 'README']);
  });

  it('says "Rien ne correspond" for a filter that keeps nothing, and closing by the toggle resets it', async () => {
    const { fixture, pane, remote, element } = await paneOn(FOLDER);
    pane.toggleServerFilter();
    remote.filter.set('zzz');
    remote.kindFilter.set('dirs');
    await fixture.whenStable();
    expect(element.querySelector('[data-testid="server-empty"]')!.textContent!.trim()).toBe('Rien ne correspond');

    pane.toggleServerFilter();
    await fixture.whenStable();
    expect(pane.serverFilterOpen()).toBe(false);
    expect([remote.filter(), remote.kindFilter()]).toEqual(['', 'all']);
    expect(drawnNames(element)).toHaveLength(5);
  });
});

describe('ServerPane opening', () => {
  it.each(['sftp', 'ftp'] as const)(
    '%s: a file opens in the preview, whose panel comes forward; a folder is listed',
    async (protocol) => {
      opened = [];
      const { fixture, remote, host, element } = await paneOn(
        { '/srv': [raw('sub', true), raw('notes.txt')], '/srv/sub': [raw('inner')] },
        { protocol },
      );
      const toasts = TestBed.inject(ToastCenter);
      const dock = TestBed.inject(DockLayout);
      dock.closePanel('preview');
      const sent = host.calls.length;
      row(element, 'notes.txt').dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
      expect(toasts.toasts()).toEqual([]);
      expect(opened).toEqual([['/srv/notes.txt', 'notes.txt']]);
      expect(dock.openPanels().includes('preview')).toBe(true);
      expect(host.calls.length).toBe(sent);

      row(element, 'sub').dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
      await fixture.whenStable();
      expect(remote.currentPath()).toBe('/srv/sub');
      expect(drawnNames(element)).toEqual(['inner']);
    },
  );

  it('while the preview picks a file to compare, a file click answers it instead of selecting; a folder does not', async () => {
    const { fixture, remote, element } = await paneOn({ '/srv': [raw('sub', true), raw('notes.txt')] });
    const pick = TestBed.inject(ComparePick);
    const answer = pick.request();
    await fixture.whenStable();
    expect(element.getAttribute('data-picking')).toBe('true');
    click(row(element, 'sub'));
    expect(pick.armed()).toBe(true);
    click(row(element, 'notes.txt'));
    expect(await answer).toEqual({ session: 's1', path: '/srv/notes.txt', name: 'notes.txt' });
    expect(selected(remote)).toEqual(['sub']);
    await fixture.whenStable();
    expect(element.getAttribute('data-picking')).toBeNull();
  });

  it('goes back and forward with the header, names the targets, and lists a crumb', async () => {
    const { fixture, remote, element } = await paneOn({ '/srv': [raw('sub', true)], '/srv/sub': [] });
    const back = element.querySelector<HTMLButtonElement>('[data-testid="server-back"]')!;
    const forward = element.querySelector<HTMLButtonElement>('[data-testid="server-forward"]')!;
    expect([back.disabled, back.title]).toEqual([true, 'Aucun dossier précédent']);

    await remote.openDir('sub');
    await fixture.whenStable();
    const crumbs = [...element.querySelectorAll<HTMLButtonElement>('[data-testid="server-crumb"]')];
    expect(crumbs.map((crumb) => [crumb.getAttribute('data-crumb'), crumb.disabled])).toEqual([
      ['/', false],
      ['/srv', false],
      ['/srv/sub', true],
    ]);
    expect(back.title).toBe('Retour à /srv');

    click(back);
    await waitForState(() => expect(remote.currentPath()).toBe('/srv'));
    await fixture.whenStable();
    expect(forward.title).toBe('Aller à /srv/sub');

    click(element.querySelector('[data-crumb="/"]')!);
    await waitForState(() => expect(remote.currentPath()).toBe('/'));
  });

  it('downloads a file from its row button without selecting it', async () => {
    const { remote, element } = await paneOn({ '/srv': [raw('dump.sql'), raw('dir', true)] });
    const download = vi.spyOn(TestBed.inject(FileActions), 'download');
    expect(row(element, 'dir').querySelector('[data-testid="server-row-download"]')).toBeNull();
    const button = row(element, 'dump.sql').querySelector<HTMLButtonElement>('[data-testid="server-row-download"]')!;
    expect(button.getAttribute('aria-label')).toBe('Télécharger : dump.sql');
    click(button);
    expect(download).toHaveBeenCalledWith(remote, expect.objectContaining({ name: 'dump.sql' }));
    expect(selected(remote)).toEqual([]);
  });
});

describe('ServerPane rows', () => {
  const names = Array.from({ length: 10_000 }, (_, index) => `f${String(index).padStart(5, '0')}`);
  const BIG = { '/srv': names.map((name) => raw(name)), '/srv/other': [raw('x')] };

  it('draws only a window of 10,000 entries, follows the scroll, and starts a new folder at its top', async () => {
    const { fixture, remote, element } = await paneOn(BIG);
    const view = list(element);
    const first = drawnNames(element);
    expect(first[0]).toBe('f00000');
    expect(first.length).toBeLessThan(100);
    const rows = element.querySelector<HTMLElement>('.rows')!;
    expect(parseInt(rows.style.paddingBottom)).toBe((10_000 - first.length) * ROW_HEIGHT);

    view.scrollTop = 5000 * ROW_HEIGHT;
    view.dispatchEvent(new Event('scroll'));
    await fixture.whenStable();
    const later = drawnNames(element);
    expect(later.length).toBeLessThan(100);
    expect(later).toContain('f05000');
    expect(later).not.toContain('f00000');
    expect(parseInt(rows.style.paddingTop)).toBe(names.indexOf(later[0]!) * ROW_HEIGHT);
    for (const node of element.querySelectorAll('[data-entry]')) expect(node.getAttribute('data-dir')).toBe('false');

    await remote.listDir('/srv/other');
    await fixture.whenStable();
    expect(view.scrollTop).toBe(0);
    expect(drawnNames(element)).toEqual(['x']);
  });

  it.each<[string, boolean]>([
    ['to a slot of another size, which the view measures', true],
    ['to a slot of the same size, which the next render notices', false],
  ])('keeps its scroll and selection when its element moves %s', async (_case, resized) => {
    const observers: FakeResizeObserver[] = [];
    class FakeResizeObserver {
      constructor(readonly callback: () => void) {
        observers.push(this);
      }
      observe(): void {}
      disconnect(): void {}
    }
    vi.stubGlobal('ResizeObserver', FakeResizeObserver);
    const { fixture, pane, remote, element } = await paneOn(BIG);
    const view = list(element);
    view.scrollTop = 3000 * ROW_HEIGHT;
    view.dispatchEvent(new Event('scroll'));
    await fixture.whenStable();
    click(row(element, 'f03002'));
    await fixture.whenStable();

    const slot = document.createElement('div');
    document.body.append(slot);
    const move = () => {
      slot.append(element);
      // What a real engine does to an element that left the document; no scroll event tells of it.
      view.scrollTop = 0;
    };
    if (resized) {
      move();
      for (const observer of observers) observer.callback();
    } else {
      // As the explorer does it: while a render finishes, which the pane's own hooks then see.
      afterNextRender({ mixedReadWrite: move }, { injector: TestBed.inject(Injector) });
      fixture.componentRef.changeDetectorRef.markForCheck();
    }
    await fixture.whenStable();
    expect(slot.contains(element)).toBe(true);

    expect(fixture.componentInstance).toBe(pane);
    expect(list(element)).toBe(view);
    expect(view.scrollTop).toBe(3000 * ROW_HEIGHT);
    expect(selected(remote)).toEqual(['f03002']);
    expect(row(element, 'f03002').classList.contains('picked')).toBe(true);
    slot.remove();
  });

  it('marks the host for the drop router and shows the drop overlay while the explorer says so', async () => {
    const { fixture, pane, element } = await paneOn({ '/srv': [] });
    expect(element.getAttribute('data-session-pane')).toBe('s1');
    expect(element.querySelector('[data-testid="server-empty"]')!.textContent!.trim()).toBe('Dossier vide');
    pane.setDropActive(true);
    await fixture.whenStable();
    expect(element.classList.contains('receiving')).toBe(true);
    expect(element.querySelector('[data-testid="server-drop-overlay"]')!.textContent).toContain(
      'Déposer pour envoyer vers',
    );
    pane.setDropActive(false);
    await fixture.whenStable();
    expect(element.querySelector('[data-testid="server-drop-overlay"]')).toBeNull();
  });
});

describe('ServerPane row drags', () => {
  const FOLDER = { '/srv': [raw('sub', true), raw('a.txt'), raw('b.txt')] };
  let frames: ManualFrames;

  beforeEach(() => {
    frames = new ManualFrames();
    TestBed.configureTestingModule({ providers: [{ provide: ANIMATION_FRAMES, useValue: frames }] });
  });
  afterEach(() => {
    vi.useRealTimers();
    document.body.classList.remove(DRAGGING_CLASS);
  });

  const pointer = (type: string, x: number, y: number, init: PointerEventInit = {}) =>
    new PointerEvent(type, { clientX: x, clientY: y, pointerId: 1, bubbles: true, ...init });
  /** A move of the pointer, then the frame that reports it. */
  const moveTo = (x: number, y: number, init?: PointerEventInit) => {
    document.dispatchEvent(pointer('pointermove', x, y, init));
    frames.next();
  };
  const feeds = (host: FakeHost) =>
    host.callsTo('drag_feed').map((call) => {
      const args = call.args as Record<string, unknown>;
      return args['phase'] === 'move' ? `move ${String(args['text'])}` : String(args['phase']);
    });

  it('feeds a drag outside the window at most every 40 ms, and cancels once on the way back', async () => {
    const { remote, host, element } = await paneOn(FOLDER);
    click(row(element, 'a.txt'));
    click(row(element, 'b.txt'), { ctrlKey: true });
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(1_000_000);
    row(element, 'a.txt').dispatchEvent(pointer('pointerdown', 20, 40));
    moveTo(20, 60);
    expect(document.body.classList.contains(DRAGGING_CLASS)).toBe(true);
    expect(
      TestBed.inject(DragHint)
        .items()
        ?.entries.map((entry) => entry.name),
    ).toEqual(['a.txt', 'b.txt']);
    expect(feeds(host)).toEqual([]);

    const steps: [number, number, PointerEventInit?][] = [
      [0, -30],
      [20, -40],
      [FEED_INTERVAL_MS - 21, -50],
      [1, -60, { altKey: true }],
      [39, -70],
      [40, -80],
    ];
    for (const [wait, x, keys] of steps) {
      vi.advanceTimersByTime(wait);
      moveTo(x, 100, keys);
    }
    expect(feeds(host)).toEqual(['move 2 éléments', 'move Copier 2 éléments', 'move 2 éléments']);

    moveTo(30, 100);
    moveTo(40, 100);
    expect(feeds(host).slice(3)).toEqual(['cancel']);
    document.dispatchEvent(pointer('pointerup', 40, 100));
    expect(feeds(host).slice(3)).toEqual(['cancel']);
    expect(document.body.classList.contains(DRAGGING_CLASS)).toBe(false);
    expect(TestBed.inject(DragHint).items()).toBeNull();
    // Dropped on nothing: the selection stays.
    await waitForState(() => expect(selected(remote)).toEqual(['a.txt', 'b.txt']));
  });

  it.each<[string, string | null, string[]]>([
    ['taken by another window, clears the selection', 'w2', []],
    ['over no window, keeps the selection', null, ['a.txt']],
  ])('hands a release outside to the back end; %s', async (_case, taken, after) => {
    const { remote, host, element } = await paneOn(FOLDER, {}, (cmd, args) =>
      cmd === 'drag_feed' && args['phase'] === 'drop' ? taken : undefined,
    );
    row(element, 'a.txt').dispatchEvent(pointer('pointerdown', 20, 40));
    moveTo(-10, 40);
    document.dispatchEvent(pointer('pointerup', -20, 50, { altKey: true }));
    await waitForState(() => expect(host.callsTo('drag_feed').at(-1)?.args).toMatchObject({ phase: 'drop' }));
    expect(host.callsTo('drag_feed').at(-1)?.args).toEqual({
      cx: -20,
      cy: 50,
      phase: 'drop',
      payload: {
        connectionId: 'u@h:22#1',
        host: 'h',
        fromDir: '/srv',
        copy: true,
        entries: [{ name: 'a.txt', isDir: false }],
      },
    });
    await waitForState(() => expect(selected(remote)).toEqual(after));
  });

  it.each<[string, Partial<ConnectRequest>, PointerEventInit]>([
    ['an FTP session', { protocol: 'ftp' }, {}],
    ['a read-only session', { protection: 'readonly' }, {}],
    ['the secondary button', {}, { button: 2 }],
  ])('leaves rows undragged on %s', async (_case, request, init) => {
    const { host, element } = await paneOn(FOLDER, request);
    row(element, 'a.txt').dispatchEvent(pointer('pointerdown', 20, 40, init));
    moveTo(-40, 40);
    document.dispatchEvent(pointer('pointerup', -40, 40));
    expect(document.body.classList.contains(DRAGGING_CLASS)).toBe(false);
    expect(TestBed.inject(DragHint).items()).toBeNull();
    expect(host.callsTo('drag_feed')).toEqual([]);
  });

  it('marks the pane as receiving and the folder row aimed at while the drag hint points at this session', async () => {
    const { fixture, element } = await paneOn(FOLDER);
    const hint = TestBed.inject(DragHint);
    const marks = () => ({
      receiving: element.getAttribute('data-receiving'),
      target: [...element.querySelectorAll('[data-drop-target]')].map((found) => found.getAttribute('data-entry')),
    });
    hint.set({ sessionId: 's2', dir: 'sub' });
    await fixture.whenStable();
    expect(marks()).toEqual({ receiving: null, target: [] });
    hint.set({ sessionId: 's1', dir: 'sub', over: 'sub' });
    await fixture.whenStable();
    expect(marks()).toEqual({ receiving: 'true', target: ['sub'] });
    expect(row(element, 'sub').classList.contains('drag-over')).toBe(true);
    hint.clear();
    await fixture.whenStable();
    expect(marks()).toEqual({ receiving: null, target: [] });
  });
});

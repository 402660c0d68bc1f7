// Files dragged from the system's file manager onto the window. The host reports the drag ("window:file-drag":
// enter, over, drop, leave) in the view's own pixels; the page shows where the files would land and, on the drop,
// uploads them into that server folder.
import { DOCUMENT, Injectable, inject, signal } from '@angular/core';
import { listen, type UnlistenFn } from '../../core/bridge';
import { call } from '../../core/commands';
import { childPath } from '../../core/child-path';
import { I18nService } from '../../core/i18n/i18n.service';
import { ToastCenter } from '../../core/toasts/toast-center';
import type { TabSession } from '../../sessions/tab-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { DragAutoScroll } from '../drag/drag-auto-scroll';
import { DragHint } from '../drag/drag-hint';
import { DragRouter, type DropTarget } from '../drag/drag-router';
import { asPoint } from '../drag/drop-payload';
import { SpringOpen } from '../drag/spring-open';
import { FileActions, type UploadItem } from '../actions/file-actions';
import { LocalFiles } from '../local/local-files';

export const FILE_DRAG_EVENT = 'window:file-drag';

type Point = { readonly x: number; readonly y: number };

interface FileDrag extends Point {
  readonly phase: 'enter' | 'over' | 'drop' | 'leave';
  readonly paths: readonly string[];
}

const PHASES: ReadonlySet<string> = new Set(['enter', 'over', 'drop', 'leave']);

/** The host's report, or null when it is not one. */
function asFileDrag(value: unknown): FileDrag | null {
  const point = asPoint(value);
  const { phase, paths } = (value ?? {}) as { phase?: unknown; paths?: unknown };
  if (!point || typeof phase !== 'string' || !PHASES.has(phase)) return null;
  const given = Array.isArray(paths) ? paths : [];
  return {
    phase: phase as FileDrag['phase'],
    ...point,
    paths: given.filter((path): path is string => typeof path === 'string' && path !== ''),
  };
}

/**
 * The scale of the host's positions, from a position and the cursor's client point in CSS pixels taken at the same
 * moment: 1 when the positions are already CSS pixels, else the device pixel ratio, which is also the answer when
 * the two cannot be compared.
 */
export function dropScale(position: Point, cursor: unknown, deviceRatio: number): number {
  if (!Array.isArray(cursor) || cursor.length !== 2) return deviceRatio;
  const [cx, cy] = cursor as unknown[];
  if (typeof cx !== 'number' || typeof cy !== 'number') return deviceRatio;
  const ratio = Math.abs(cx) > Math.abs(cy) ? position.x / cx : position.y / cy;
  if (!Number.isFinite(ratio) || ratio <= 0) return deviceRatio;
  return Math.abs(ratio - 1) <= Math.abs(ratio - deviceRatio) ? 1 : deviceRatio;
}

/** The last component of a local path: "" for the root. */
function lastComponent(path: string): string {
  return (
    path
      .split('/')
      .filter((part) => part !== '')
      .at(-1) ?? ''
  );
}

@Injectable({ providedIn: 'root' })
export class OsDrops {
  readonly #window = inject(DOCUMENT).defaultView;
  readonly #i18n = inject(I18nService);
  readonly #toasts = inject(ToastCenter);
  readonly #tabs = inject(TabSessions);
  readonly #router = inject(DragRouter);
  readonly #hint = inject(DragHint);
  readonly #scroll = inject(DragAutoScroll);
  readonly #spring = inject(SpringOpen);
  readonly #actions = inject(FileActions);
  readonly #local = inject(LocalFiles);

  readonly #receiving = signal<TabSession | null>(null);
  /** The session whose server pane itself (not one of its folders) is aimed at: its pane shows it is receiving. */
  readonly receiving = this.#receiving.asReadonly();

  #unlisten: UnlistenFn | null = null;
  #listening = false;
  // Each start gets its own number: reports of an earlier one are dropped, even those already waiting.
  #run = 0;
  /** Measured on enter, forgotten on leave and drop. */
  #scale: number | null = null;
  // One report at a time: the scale measured on enter is there before the next report is looked at.
  #queue: Promise<void> = Promise.resolve();

  start(): void {
    if (this.#listening) return;
    this.#listening = true;
    const run = ++this.#run;
    listen<unknown>(FILE_DRAG_EVENT, ({ payload }) => this.#take(payload, run)).then(
      (stop) => {
        if (run === this.#run) this.#unlisten = stop;
        else stop();
      },
      () => {
        // A failed registration leaves nothing to drop.
      },
    );
  }

  stop(): void {
    if (!this.#listening) return;
    this.#listening = false;
    this.#run++;
    this.#unlisten?.();
    this.#unlisten = null;
    this.#scale = null;
    this.#clear();
  }

  #take(payload: unknown, run: number): void {
    const drag = asFileDrag(payload);
    if (!drag) return;
    this.#queue = this.#queue
      .then(() => this.#handle(drag, run))
      .catch((error: unknown) => console.error('dépôt de fichiers : un rapport n’a pas pu être traité', error));
  }

  async #handle(drag: FileDrag, run: number): Promise<void> {
    if (run !== this.#run) return;
    if (drag.phase === 'leave') {
      this.#scale = null;
      this.#clear();
      return;
    }
    // A page loaded in the middle of a drag sees no enter: it measures on the first report it gets.
    if (drag.phase === 'enter' || this.#scale === null) {
      const scale = await this.#measureScale(drag);
      if (run !== this.#run) return;
      this.#scale = scale;
    }
    const point = { x: drag.x / this.#scale, y: drag.y / this.#scale };
    if (drag.phase !== 'drop') {
      this.#follow(point);
      return;
    }
    this.#scale = null;
    this.#clear();
    const target = this.#targetAt(point);
    if (target?.kind === 'local') this.#toasts.info(this.#t('localTarget'));
    else if (target) void this.#upload(target, drag.paths);
  }

  async #measureScale(position: Point): Promise<number> {
    const given = this.#window?.devicePixelRatio;
    const deviceRatio = typeof given === 'number' && Number.isFinite(given) && given > 0 ? given : 1;
    try {
      return dropScale(position, await call('cursor_client_point'), deviceRatio);
    } catch {
      return deviceRatio;
    }
  }

  /** The router's target, else the focused session's current folder when it is connected. */
  #targetAt(point: Point): DropTarget | null {
    const routed = this.#router.targetAt(point.x, point.y);
    if (routed) return routed;
    const session = this.#tabs.focused();
    const remote = session?.remote();
    if (!session || !remote || remote.connectionId() === null) return null;
    return { kind: 'remote', session, dir: remote.currentPath(), via: 'panel' };
  }

  #follow(point: Point): void {
    const target = this.#targetAt(point);
    if (target?.kind !== 'remote') {
      this.#clear();
      return;
    }
    this.#scroll.follow(point.x, point.y);
    this.#spring.consider(target);
    this.#hint.set(this.#router.hintFor(target, point));
    this.#receiving.set(target.via === 'panel' ? target.session : null);
  }

  #clear(): void {
    this.#scroll.stop();
    this.#spring.cancel();
    this.#hint.clear();
    this.#receiving.set(null);
  }

  async #upload(target: Extract<DropTarget, { kind: 'remote' }>, paths: readonly string[]): Promise<void> {
    const remote = target.session.remote();
    if (!remote || remote.connectionId() === null || paths.length === 0) return;
    if (remote.protection() === 'readonly') {
      remote.reportError(this.#t('readOnly'));
      return;
    }
    const items: UploadItem[] = [];
    for (const localPath of paths) {
      const name = lastComponent(localPath);
      if (name === '') continue;
      const found = await this.#local.stat(localPath);
      items.push({ localPath, remotePath: childPath(target.dir, name), name, isDir: found?.isDir === true });
    }
    if (items.length === 0) return;
    try {
      await this.#actions.uploadInto(remote, items);
    } catch (error) {
      this.#toasts.error(this.#i18n.t('explorer.drag.failed'), { detail: this.#i18n.errorText(error) });
    }
  }

  #t(key: string): string {
    return this.#i18n.t(`explorer.osDrops.${key}`);
  }
}

// Which folder is under the pointer during a drag, what dropping there would do (the label), and the drop itself:
// a download, an upload, a move or copy on the local disk, or a copy or move between servers.
import { DOCUMENT, Injectable, inject } from '@angular/core';
import { childPath } from '../../core/child-path';
import { I18nService } from '../../core/i18n/i18n.service';
import { ToastCenter } from '../../core/toasts/toast-center';
import type { ListingEntry } from '../../sessions/directory-listing';
import type { RemoteSession } from '../../sessions/remote-session';
import type { TabSession } from '../../sessions/tab-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { ClipboardBridge } from '../actions/clipboard-bridge';
import { FileActions, type UploadItem } from '../actions/file-actions';
import { LocalFiles } from '../local/local-files';
import { LOCAL_SIDE, type DraggedItems, type Hint } from './drag-hint';
import { folderName, landsInItself, sameFolder } from './drop-paths';
import { elementsAt } from './elements-at';

export type DropVia = 'tree' | 'row' | 'crumb' | 'panel';

export type DropTarget =
  | { readonly kind: 'local'; readonly dir: string; readonly via: DropVia }
  | { readonly kind: 'remote'; readonly session: TabSession; readonly dir: string; readonly via: DropVia };

/** How far above and below the pointer a second look goes: a pointer on the line between two rows still finds one. */
export const PROBE_PX = 2;

const FOLDER_ROW = '[data-entry][data-dir="true"]';

/** The one toast of refused drops between servers over FTP. */
export const DROP_FTP_KEY = 'drop-ftp';

@Injectable({ providedIn: 'root' })
export class DragRouter {
  readonly #document = inject(DOCUMENT);
  readonly #i18n = inject(I18nService);
  readonly #toasts = inject(ToastCenter);
  readonly #tabs = inject(TabSessions);
  readonly #local = inject(LocalFiles);
  readonly #actions = inject(FileActions);

  // ---- where -------------------------------------------------------------------------------------------------------

  /** The first precise target (a tree folder, a folder row, a crumb) at or just around the point, else a pane's. */
  targetAt(x: number, y: number): DropTarget | null {
    const seen = new Set<Element>();
    let panel: DropTarget | null = null;
    for (const probeY of [y, y - PROBE_PX, y + PROBE_PX]) {
      for (const element of elementsAt(this.#document, x, probeY)) {
        if (seen.has(element)) continue;
        seen.add(element);
        const target = this.#resolve(element);
        if (!target) continue;
        if (target.via !== 'panel') return target;
        panel ??= target;
      }
    }
    return panel;
  }

  #resolve(element: Element): DropTarget | null {
    const treeFolder = element.closest('[data-drop-dir]');
    if (treeFolder) {
      const dir = treeFolder.getAttribute('data-drop-dir') ?? '';
      if (treeFolder.getAttribute('data-drop-scope') === 'local') return { kind: 'local', dir, via: 'tree' };
      const session = this.#tabs.focused();
      return session?.remote() ? { kind: 'remote', session, dir, via: 'tree' } : null;
    }
    if (element.closest('[data-dock-panel="local"]')) {
      const name = element.closest(FOLDER_ROW)?.getAttribute('data-entry');
      const here = this.#local.currentPath();
      return name
        ? { kind: 'local', dir: childPath(here, name), via: 'row' }
        : { kind: 'local', dir: here, via: 'panel' };
    }
    const pane = element.closest('[data-session-pane]');
    if (pane) {
      const session = this.#tabs.get(pane.getAttribute('data-session-pane') ?? '');
      const remote = session?.remote();
      if (!session || !remote) return null;
      const crumb = element.closest('[data-crumb]')?.getAttribute('data-crumb');
      if (crumb) return { kind: 'remote', session, dir: crumb, via: 'crumb' };
      const name = element.closest(FOLDER_ROW)?.getAttribute('data-entry');
      if (name) return { kind: 'remote', session, dir: childPath(remote.currentPath(), name), via: 'row' };
      return { kind: 'remote', session, dir: remote.currentPath(), via: 'panel' };
    }
    return null;
  }

  /** What the panes and trees draw for this target: the side, the hovered folder and the row under the pointer. */
  hintFor(target: DropTarget | null, point: { readonly x: number; readonly y: number }): Hint | null {
    if (!target) return null;
    const over = elementsAt(this.#document, point.x, point.y)
      .map((element) => element.closest('[data-entry]')?.getAttribute('data-entry'))
      .find((name) => name != null);
    return {
      sessionId: target.kind === 'local' ? LOCAL_SIDE : target.session.id,
      ...(over != null && { over }),
      ...(target.via === 'tree' && { path: target.dir }),
      ...(target.via === 'row' && { dir: folderName(target.dir) }),
    };
  }

  // ---- what --------------------------------------------------------------------------------------------------------

  /** The label under the pointer: what is dragged, and what a drop here would do with it. */
  describe(items: DraggedItems, target: DropTarget | null, alt: boolean): string {
    const what = items.entries.length === 1 ? items.entries[0].name : this.#t('count', { count: items.entries.length });
    if (!target) return what;
    const where = folderName(target.dir);
    const fromDisk = items.from === LOCAL_SIDE;
    if (target.kind === 'local') {
      if (!fromDisk) return this.#t('downloadTo', { what, where });
      return sameFolder(items.fromDir, target.dir) ? what : this.#t(alt ? 'copyTo' : 'moveTo', { what, where });
    }
    if (fromDisk) return this.#t('uploadTo', { what, where });
    if (items.from === target.session.id && sameFolder(items.fromDir, target.dir)) return what;
    return this.#t(alt ? 'copyTo' : 'moveTo', { what, where });
  }

  // ---- the drop ----------------------------------------------------------------------------------------------------

  /** Starts what the drop asks for; true when something was started (the source then lets its selection go). */
  async drop(items: DraggedItems, target: DropTarget | null, alt: boolean): Promise<boolean> {
    if (!target || items.entries.length === 0) return false;
    const sameSide = target.kind === 'local' ? items.from === LOCAL_SIDE : items.from === target.session.id;
    if (
      sameSide &&
      items.entries.some((entry) => entry.isDir && landsInItself(items.fromDir, entry.name, target.dir))
    ) {
      this.#toasts.error(this.#t('intoItself'));
      return false;
    }
    if (target.kind === 'local') return this.#dropOnDisk(items, target.dir, alt);

    const remote = target.session.remote();
    if (!remote || remote.connectionId() === null) return false;
    if (remote.protection() === 'readonly') {
      this.#toasts.error(this.#t('readOnly'));
      return false;
    }
    if (items.from === LOCAL_SIDE) {
      this.#started(this.#actions.uploadInto(remote, uploadItems(items, target.dir)));
      return true;
    }
    return this.#dropBetweenServers(items, target.session, remote, target.dir, alt);
  }

  async #dropOnDisk(items: DraggedItems, dir: string, alt: boolean): Promise<boolean> {
    if (items.from !== LOCAL_SIDE) {
      const source = this.#tabs.get(items.from)?.remote();
      if (!source) return false;
      this.#started(this.#actions.downloadInto(source, listingEntries(items), items.fromDir, dir));
      return items.entries.some((entry) => !entry.isDir);
    }
    if (sameFolder(items.fromDir, dir)) return false;
    const clipboard = this.#tabs.focused()?.service(ClipboardBridge);
    if (!clipboard) return false;
    try {
      return (await clipboard.dropOnDisk(items.entries, items.fromDir, dir, alt)) > 0;
    } catch (error) {
      this.#failed(error);
      return false;
    }
  }

  #dropBetweenServers(
    items: DraggedItems,
    session: TabSession,
    remote: RemoteSession,
    dir: string,
    alt: boolean,
  ): boolean {
    const source = this.#tabs.get(items.from)?.remote();
    const connectionId = source?.connectionId() ?? null;
    if (!source || connectionId === null) return false;
    if (!source.can.serverCopy || !remote.can.serverCopy) {
      this.#toasts.error(this.#t('ftp'), { detail: this.#t('ftpDetail'), key: DROP_FTP_KEY });
      return false;
    }
    if (items.from === session.id && sameFolder(items.fromDir, dir)) return false;
    const clipboard = session.service(ClipboardBridge);
    if (!clipboard) return false;
    const payload = { connectionId, host: source.host(), fromDir: items.fromDir, copy: alt, entries: items.entries };
    this.#started(clipboard.receiveDrop(payload, dir));
    return true;
  }

  /** The work goes on without the drag; a failure it did not report itself still reaches the user. */
  #started(work: Promise<unknown>): void {
    work.catch((error: unknown) => this.#failed(error));
  }

  #failed(error: unknown): void {
    this.#toasts.error(this.#t('failed'), { detail: this.#i18n.errorText(error) });
  }

  #t(key: string, params?: Record<string, unknown>): string {
    return this.#i18n.t(`explorer.drag.${key}`, params);
  }
}

function listingEntries(items: DraggedItems): ListingEntry[] {
  return items.entries.map((entry) => ({ name: entry.name, isDir: entry.isDir, size: 0 }));
}

function uploadItems(items: DraggedItems, dir: string): UploadItem[] {
  return items.entries.map((entry) => ({
    localPath: childPath(items.fromDir, entry.name),
    remotePath: childPath(dir, entry.name),
    name: entry.name,
    isDir: entry.isDir,
  }));
}

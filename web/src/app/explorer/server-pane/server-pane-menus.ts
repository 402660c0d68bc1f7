// The server pane's context menus: one entry, a selection of several, and the empty space of the folder. Which
// entries appear follows the session: read-only servers get no write entry, FTP servers no SFTP-only one.
// Entries that belong to work not here yet (preview, external edit, live tail, trash, git) are added by that work
// into these lists.
import { Injectable, inject } from '@angular/core';
import { I18nService } from '../../core/i18n/i18n.service';
import type { TextParams } from '../../core/i18n/dictionary';
import { permissionText } from '../../core/permission-text';
import { SettingsStore } from '../../core/settings/settings-store';
import type { ListingEntry } from '../../sessions/directory-listing';
import type { RemoteSession } from '../../sessions/remote-session';
import { TabBarModel } from '../../sessions/tab-bar-model';
import type { TabSession } from '../../sessions/tab-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { putItems } from '../clipboard/clip-menu-items';
import { ClipboardBridge, type ClipEntry } from '../actions/clipboard-bridge';
import type { MenuHeader, MenuItem } from '../../core/context-menu/menu-item';
import { tidyDividers } from '../shared/menu-dividers';
import { FileActions } from '../actions/file-actions';
import { trashAndReselect } from '../actions/trash-items';
import { RemoteTrash, type TrashItem } from '../../sessions/remote-trash';
import { formatSize } from '../files/file-size';
import { PermissionsState } from '../files/permissions-state';
import { LOCAL_DISK_ID } from '../local/local-files';
import { PasteRouting } from '../page/paste-routing';
import { keyText } from '../../core/shortcuts/shortcut-registry';
import { ServerFolderMenu } from '../tree/server-folder-menu';
import { LogTail } from '../logs/log-tail';
import { DockLayout } from '../../workbench/dock/dock-service';
import { REMOTE_EDITOR } from '../../sessions/remote-editor';

export interface PaneMenu {
  readonly items: MenuItem[];
  readonly header: MenuHeader;
}

const DIVIDER: MenuItem = { label: '', divider: true };

function isReadOnly(remote: RemoteSession): boolean {
  return remote.protection() === 'readonly';
}

/** The host name the deletion asks to be typed, on servers that want a confirmation. */
export function confirmHost(remote: RemoteSession): string | null {
  return remote.protection() === 'confirm' ? remote.host() : null;
}

@Injectable({ providedIn: 'root' })
export class ServerPaneMenus {
  readonly #i18n = inject(I18nService);
  readonly #settings = inject(SettingsStore);
  readonly #files = inject(FileActions);
  readonly #folderMenu = inject(ServerFolderMenu);
  readonly #tabs = inject(TabSessions);
  readonly #tabBar = inject(TabBarModel);
  readonly #routing = inject(PasteRouting);
  readonly #dock = inject(DockLayout);

  // Every action holds the paths as they are when the menu opens: a listing that lands while the menu is open must not
  // move an action into another folder. Changes to an entry wait while a folder is loading.

  /** The menu of one entry alone (the pane selects it first). */
  entryMenu(session: TabSession, remote: RemoteSession, entry: ListingEntry): PaneMenu {
    const path = remote.pathTo(entry.name);
    const folder = remote.currentPath();
    const loading = remote.loading();
    const readOnly = isReadOnly(remote);
    const sftp = remote.can.serverCopy;
    const permissions = session.service(PermissionsState);
    const items: MenuItem[] = [];

    if (entry.isDir) {
      items.push({ label: this.#t('open'), icon: 'folder-open', action: () => void remote.listDir(path) });
      items.push(...this.#folderMenu.folderActions(session, path));
    } else {
      items.push(
        {
          label: this.#t('download'),
          icon: 'download',
          action: () => void this.#files.download(remote, entry, false, path),
        },
        {
          label: this.#t('downloadTo'),
          icon: 'download',
          action: () => void this.#files.download(remote, entry, true, path),
        },
      );
      const tail = session.service(LogTail);
      if (tail && remote.can.shell && remote.connectionId() !== null) {
        items.push({
          label: this.#t('followLive'),
          icon: 'scroll-text',
          action: () => {
            this.#dock.openPanel('logs');
            void tail.open(path);
          },
        });
      }
      const editor = session.service(REMOTE_EDITOR);
      if (editor && remote.can.externalEdit && !readOnly) {
        items.push({
          label: this.#t('editExternal'),
          icon: 'square-pen',
          action: () => void editor.start(path, entry.name),
        });
      }
    }
    if (sftp) {
      items.push(DIVIDER, ...this.#clipEntries(session, remote, [entry], folder), ...this.pasteEntry(session, remote));
      if (permissions) {
        items.push({ label: this.#t('permissions'), icon: 'lock', action: () => permissions.open(entry, path) });
      }
    }
    items.push(
      DIVIDER,
      ...this.sendToEntry(session, remote, [entry]),
      ...this.#folderMenu.copyActions(session, [entry], [path]),
    );
    if (!readOnly) {
      items.push(
        DIVIDER,
        {
          label: this.#t('rename'),
          icon: 'pencil',
          hint: 'F2',
          disabled: loading,
          action: () => void this.#files.renameEntry(remote, entry, path),
        },
        ...this.#trashEntry(session, loading, [{ name: entry.name, path }], this.#t('trash')),
        {
          label: this.#t('deleteForever'),
          icon: 'trash-2',
          danger: true,
          hint: keyText('mod+shift+backspace'),
          disabled: loading,
          action: () => void this.#files.deleteEntry(remote, entry, confirmHost(remote), path),
        },
      );
    }
    items.push(...this.paneEntries(remote));

    const mode = permissionText(entry.mode);
    const kind = entry.isDir ? this.#t('folder') : formatSize(entry.size);
    return {
      items: tidyDividers(items),
      header: { icon: entry.isDir ? 'folder' : 'file', title: entry.name, detail: mode ? `${kind} · ${mode}` : kind },
    };
  }

  /** The menu of the whole selection, when the row right-clicked is one of several selected. */
  selectionMenu(session: TabSession, remote: RemoteSession): PaneMenu {
    const selected = remote.selectedEntries();
    const folder = remote.currentPath();
    const loading = remote.loading();
    const targets = selected.map((entry) => ({
      name: entry.name,
      isDir: entry.isDir,
      path: remote.pathTo(entry.name),
    }));
    const files = selected.filter((entry) => !entry.isDir);
    const dirs = selected.length - files.length;
    const items: MenuItem[] = [];

    if (files.length > 0) {
      items.push(
        {
          label: this.#t(files.length === 1 ? 'downloadOne' : 'downloadMany', { n: files.length }),
          icon: 'download',
          action: () => void this.#files.downloadMany(remote, files, folder),
        },
        {
          label: this.#t('downloadSelectionTo'),
          icon: 'download',
          action: () => void this.#files.downloadMany(remote, files, folder, true),
        },
      );
    }
    if (remote.can.serverCopy) {
      items.push(...this.#clipEntries(session, remote, selected, folder), ...this.pasteEntry(session, remote));
    }
    items.push(
      ...this.sendToEntry(session, remote, selected),
      ...this.#folderMenu.copyActions(
        session,
        selected,
        targets.map((target) => target.path),
      ),
    );
    if (!isReadOnly(remote)) {
      items.push(
        DIVIDER,
        ...this.#trashEntry(session, loading, targets, this.#t('trashMany', { count: selected.length })),
        {
          label: this.#t('deleteMany', { count: selected.length }),
          icon: 'trash-2',
          danger: true,
          hint: keyText('mod+shift+backspace'),
          disabled: loading,
          action: () => void this.#files.deleteTargets(remote, targets, confirmHost(remote)),
        },
      );
    }
    items.push(...this.paneEntries(remote));

    const total = selected.reduce((sum, entry) => sum + entry.size, 0);
    return {
      items: tidyDividers(items),
      header: {
        icon: 'files',
        title: this.#t('selected', { count: selected.length }),
        detail: dirs > 0 ? this.#t('withDirs', { dirs }) : formatSize(total),
      },
    };
  }

  /** The menu of the empty space: the current folder itself. */
  areaMenu(session: TabSession, remote: RemoteSession): PaneMenu {
    const path = remote.currentPath();
    const items: MenuItem[] = [
      ...this.pasteEntry(session, remote),
      DIVIDER,
      ...this.#folderMenu.folderActions(session, path),
      DIVIDER,
      { label: this.#t('copyCurrentPath'), icon: 'copy', action: () => void this.#files.copyPath(path) },
      ...this.paneEntries(remote),
    ];
    return {
      items: tidyDividers(items),
      header: { icon: 'folder-open', title: path, detail: this.#t('itemCount', { count: remote.entries().length }) },
    };
  }

  /**
   * Pasting into the current folder; none while the clipboard is empty or the server read-only. A clip from the local
   * disk is uploaded (files only); on FTP that is all, since copies between servers go through SFTP.
   */
  pasteEntry(session: TabSession, remote: RemoteSession): MenuItem[] {
    const clipboard = session.service(ClipboardBridge);
    const clip = clipboard?.clipped() ?? null;
    if (!clipboard || !clip || isReadOnly(remote)) return [];
    const count = clip.entries.length;
    if (clip.connectionId === LOCAL_DISK_ID) {
      return [
        {
          label: this.#clip('sendHere', { count }),
          icon: 'upload',
          action: () => void this.#routing.uploadClip(remote, clip),
        },
      ];
    }
    if (!remote.can.serverCopy) return [];
    return [
      {
        label: this.#clip(clip.mode === 'cut' ? 'pasteCut' : 'pasteCopy', { count }),
        icon: 'clipboard-paste',
        hint: keyText('mod+v'),
        action: () => void clipboard.pasteHere(),
      },
    ];
  }

  /** A copy of the entries into the current folder of another settled, writable SFTP tab. */
  sendToEntry(session: TabSession, remote: RemoteSession, entries: readonly ClipEntry[]): MenuItem[] {
    const connectionId = remote.connectionId();
    if (!remote.can.serverCopy || connectionId === null || entries.length === 0) return [];
    const payload = {
      connectionId,
      host: remote.host(),
      fromDir: remote.currentPath(),
      copy: true,
      entries: entries.map(({ name, isDir }) => ({ name, isDir })),
    };
    const children: MenuItem[] = [];
    for (const other of this.#tabs.sessions()) {
      const target = other.remote();
      if (other === session || !target || !other.settled()) continue;
      if (!target.can.serverCopy || isReadOnly(target)) continue;
      children.push({
        label: this.#tabBar.displayTitleOf(other),
        icon: 'server',
        title: target.currentPath(),
        action: () => void other.service(ClipboardBridge)?.receiveDrop(payload, target.currentPath()),
      });
    }
    // With no tab to send to, the entry would only ever open an empty list.
    return children.length > 0 ? [{ label: this.#clip('sendTo'), icon: 'send', children }] : [];
  }

  /** "Mettre à la corbeille" where the session keeps a trash. */
  #trashEntry(session: TabSession, loading: boolean, items: readonly TrashItem[], label: string): MenuItem[] {
    const trash = session.service(RemoteTrash);
    const remote = session.remote();
    if (!trash?.available() || !remote) return [];
    return [
      {
        label,
        icon: 'trash',
        hint: keyText('mod+backspace'),
        disabled: loading,
        action: () => void trashAndReselect(remote, trash, items),
      },
    ];
  }

  #clipEntries(session: TabSession, remote: RemoteSession, entries: readonly ClipEntry[], fromDir: string): MenuItem[] {
    const clipboard = session.service(ClipboardBridge);
    if (!clipboard) return [];
    return putItems(this.#i18n, clipboard, entries, { local: false, cut: !isReadOnly(remote), fromDir });
  }

  /** What every menu of the pane ends with: new entries, refresh, hidden files. */
  paneEntries(remote: RemoteSession): MenuItem[] {
    const items: MenuItem[] = [DIVIDER];
    const folder = remote.currentPath();
    if (!isReadOnly(remote)) {
      const children: MenuItem[] = [
        {
          label: this.#t('newDir'),
          icon: 'folder-plus',
          hint: keyText('mod+shift+n'),
          action: () => void this.#files.createDirIn(remote, this.#t('newDirTitle'), folder),
        },
      ];
      if (remote.can.createFile) {
        children.push({
          label: this.#t('newFile'),
          icon: 'file',
          action: () => void this.#files.createFileIn(remote, this.#t('newFileTitle'), folder),
        });
      }
      items.push({ label: this.#t('new'), icon: 'plus', children });
    }
    const shown = this.#settings.showHidden();
    items.push(
      { label: this.#t('refresh'), icon: 'refresh-cw', hint: keyText('mod+r'), action: () => void remote.refresh() },
      {
        label: this.#t(shown ? 'hideHidden' : 'showHidden'),
        icon: shown ? 'eye-off' : 'eye',
        hint: keyText('mod+shift+h'),
        action: () => this.#settings.update({ showHidden: !this.#settings.showHidden() }),
      },
    );
    return items;
  }

  #t(key: string, params?: TextParams): string {
    return this.#i18n.t(`explorer.serverPane.menu.${key}`, params);
  }

  #clip(key: string, params?: TextParams): string {
    return this.#i18n.t(`explorer.clipboard.menu.${key}`, params);
  }
}

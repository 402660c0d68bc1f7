// Where a paste goes between the local disk and the servers: a local clip is pasted on the disk or uploaded, a
// server clip is downloaded into the local pane or pasted on the focused tab's server. Uploads and downloads made
// here leave the clipboard as it is, also for a cut.
import { Injectable, inject } from '@angular/core';
import { childPath } from '../../core/child-path';
import { I18nService } from '../../core/i18n/i18n.service';
import { ToastCenter } from '../../core/toasts/toast-center';
import { serverKey } from '../../sessions/connect-request';
import type { RemoteSession } from '../../sessions/remote-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { ClipboardBridge, type Clip } from '../actions/clipboard-bridge';
import { FileActions } from '../actions/file-actions';
import { LOCAL_DISK_ID, LocalFiles } from '../local/local-files';
import { ExplorerState } from './explorer-state';

@Injectable({ providedIn: 'root' })
export class PasteRouting {
  readonly #tabs = inject(TabSessions);
  readonly #state = inject(ExplorerState);
  readonly #local = inject(LocalFiles);
  readonly #actions = inject(FileActions);
  readonly #toasts = inject(ToastCenter);
  readonly #i18n = inject(I18nService);

  /** The focused tab's mirror of the clipboard; every tab holds the same clip. */
  clipboard(): ClipboardBridge | null {
    return this.#tabs.focused()?.service(ClipboardBridge) ?? null;
  }

  /** mod+v and the local pane's paste entry: into the local folder when `toLocal`, else the focused server's. */
  async paste(toLocal = this.#state.localHasHand()): Promise<void> {
    const bridge = this.clipboard();
    const clip = bridge?.clipped() ?? null;
    if (!bridge || !clip) return;
    if (clip.connectionId === LOCAL_DISK_ID) {
      if (toLocal) {
        await bridge.pasteOnDisk(this.#local.currentPath());
        return;
      }
      const remote = this.#state.focusedRemote();
      if (remote) await this.uploadClip(remote, clip);
      return;
    }
    if (toLocal) {
      await this.downloadClip(clip);
      return;
    }
    const remote = this.#state.focusedRemote();
    if (!remote) return;
    if (!remote.can.serverCopy) {
      // Copies between folders or servers need a connection that copies on servers: an FTP tab cannot take them.
      this.#toasts.error(this.#t('dropFtp'), { detail: this.#t('dropFtpDetail'), key: 'drop-ftp' });
      return;
    }
    await bridge.pasteHere();
  }

  /** The clip's local files, from the folder they were taken in, into the session's current folder. */
  async uploadClip(remote: RemoteSession, clip: Clip): Promise<void> {
    if (remote.protection() === 'readonly') {
      this.#toasts.error(this.#t('routing.readOnly'));
      return;
    }
    const files = clip.entries.filter((entry) => !entry.isDir);
    if (files.length < clip.entries.length) {
      this.#toasts.info(this.#t('routing.foldersNotSent'), { detail: this.#t('routing.foldersNotSentDetail') });
    }
    if (files.length === 0) return;
    const here = remote.currentPath();
    await this.#actions.uploadMany(
      remote,
      files.map((file) => ({
        localPath: childPath(clip.fromDir, file.name),
        remotePath: childPath(here, file.name),
        name: file.name,
        isDir: false,
      })),
    );
  }

  /**
   * The clip's files, from the folder they were taken in (wherever the tab has moved since), into the local folder.
   * Downloads need a connection to the clip's server: the focused tab's when it is that server, else any tab's.
   */
  async downloadClip(clip: Clip): Promise<void> {
    const remote = this.#sessionReaching(clip.connectionId);
    if (!remote) {
      this.#toasts.error(this.#t('routing.otherServer'), {
        detail: this.#t('routing.otherServerDetail', { host: clip.host }),
      });
      return;
    }
    const entries = clip.entries.map((entry) => ({ name: entry.name, isDir: entry.isDir, size: 0 }));
    // Folders are named in a toast there, and a clip of folders alone downloads nothing.
    await this.#actions.downloadInto(remote, entries, clip.fromDir, this.#local.currentPath());
  }

  #sessionReaching(connectionId: string): RemoteSession | null {
    const server = serverKey(connectionId);
    const reaches = (remote: RemoteSession | null): remote is RemoteSession => {
      const id = remote?.connectionId() ?? null;
      return id !== null && serverKey(id) === server;
    };
    const focused = this.#state.focusedRemote();
    if (reaches(focused)) return focused;
    for (const tab of this.#tabs.sessions()) {
      const remote = tab.remote();
      if (reaches(remote)) return remote;
    }
    return null;
  }

  #t(key: string, params?: Record<string, unknown>): string {
    return this.#i18n.t(`explorer.clipboard.${key}`, params);
  }
}

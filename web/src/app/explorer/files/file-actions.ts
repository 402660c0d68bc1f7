// The file actions every pane calls, local or remote: rename, delete with confirmations that grow with the risk,
// create, download, upload with an overwrite check, copy names and paths.
// (Skeleton: the signatures the panes and the tree code against; the bodies come with the file actions' own work.)
import { Injectable } from '@angular/core';
import type { MenuItem } from '../context-menu/menu-item';
import type { DirectoryListing, ListingEntry } from '../../sessions/directory-listing';
import type { RemoteSession } from '../../sessions/remote-session';

/** One thing to delete, wherever its folder is (the tree deletes across folders). */
export interface DeleteTarget {
  readonly path: string;
  readonly name: string;
  readonly isDir: boolean;
}

/** One local file or folder to send. */
export interface UploadItem {
  readonly localPath: string;
  readonly remotePath: string;
  readonly name: string;
  readonly isDir: boolean;
}

@Injectable({ providedIn: 'root' })
export class FileActions {
  /** True when renamed. */
  renameEntry(listing: DirectoryListing, entry: ListingEntry): Promise<boolean> {
    void listing;
    void entry;
    return Promise.resolve(false);
  }

  /** `host` is given when the server's protection is "confirm". True when removed. */
  deleteEntry(listing: DirectoryListing, entry: ListingEntry, host?: string | null): Promise<boolean> {
    void listing;
    void entry;
    void host;
    return Promise.resolve(false);
  }

  /** The listing's selection, with the confirmations for several and the batch. */
  deleteSelection(listing: DirectoryListing, host?: string | null): Promise<void> {
    void listing;
    void host;
    return Promise.resolve();
  }

  /**
   * Any set of targets (the tree's, across folders), through the same confirmations and the same batch as the
   * selection. Resolves with the paths that remain (failed or skipped).
   */
  deleteTargets(listing: DirectoryListing, targets: readonly DeleteTarget[], host?: string | null): Promise<string[]> {
    void listing;
    void targets;
    void host;
    return Promise.resolve([]);
  }

  reportFailures(names: readonly string[]): void {
    void names;
  }

  createDirIn(listing: DirectoryListing, title: string): Promise<boolean> {
    void listing;
    void title;
    return Promise.resolve(false);
  }

  createFileIn(listing: DirectoryListing, title: string): Promise<boolean> {
    void listing;
    void title;
    return Promise.resolve(false);
  }

  /** The local folder downloads go to, or null when the user cancelled the picker. */
  resolveDownloadDir(ask: boolean): Promise<string | null> {
    void ask;
    return Promise.resolve(null);
  }

  download(remote: RemoteSession, entry: ListingEntry, ask = false): Promise<boolean> {
    void remote;
    void entry;
    void ask;
    return Promise.resolve(false);
  }

  downloadSelection(remote: RemoteSession, ask = false): Promise<void> {
    void remote;
    void ask;
    return Promise.resolve();
  }

  /** Files only, from the remote listing's current folder (or `fromDir`). */
  downloadMany(remote: RemoteSession, entries: readonly ListingEntry[], fromDir?: string, ask = false): Promise<void> {
    void remote;
    void entries;
    void fromDir;
    void ask;
    return Promise.resolve();
  }

  /** A drop on a local folder: files only, folders warned about once. */
  downloadInto(
    remote: RemoteSession,
    entries: readonly ListingEntry[],
    fromDir: string,
    localDir: string,
  ): Promise<void> {
    void remote;
    void entries;
    void fromDir;
    void localDir;
    return Promise.resolve();
  }

  /** Folders recursively, each file with the overwrite check; true when any upload succeeded. */
  uploadInto(remote: RemoteSession, items: readonly UploadItem[]): Promise<boolean> {
    void remote;
    void items;
    return Promise.resolve(false);
  }

  uploadMany(remote: RemoteSession, items: readonly UploadItem[]): Promise<boolean> {
    return this.uploadInto(remote, items);
  }

  /** One file, queued only when the overwrite check lets it go. */
  uploadWithGuard(remote: RemoteSession, localPath: string, remotePath: string, name: string): Promise<boolean> {
    void remote;
    void localPath;
    void remotePath;
    void name;
    return Promise.resolve(false);
  }

  /** A local path (file or folder) into a remote folder. */
  uploadPathWithGuard(remote: RemoteSession, localPath: string, remoteDir: string): Promise<boolean> {
    void remote;
    void localPath;
    void remoteDir;
    return Promise.resolve(false);
  }

  /** True when the upload may go (nothing there, or the user chose to overwrite). */
  confirmOverwrite(remote: RemoteSession, localPath: string, remotePath: string, name: string): Promise<boolean> {
    void remote;
    void localPath;
    void remotePath;
    void name;
    return Promise.resolve(true);
  }

  /** The "Copier" entry with its "Le nom"/"Le chemin" children. */
  copyActions(entries: readonly { readonly name: string }[], paths: readonly string[]): MenuItem {
    void entries;
    void paths;
    return { label: 'Copier', children: [] };
  }

  /** Writes the text to the system clipboard, with a toast either way. */
  copyPath(text: string): Promise<void> {
    void text;
    return Promise.resolve();
  }
}

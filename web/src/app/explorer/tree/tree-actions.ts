// What tree rows do, for the menu, the rows themselves and the explorer's keys: open, download, rename and delete.
// Writes go through the listing the tree follows, so they get its guards, journal and privileged retry.
import { Injectable, inject } from '@angular/core';
import { DialogService } from '../../core/dialogs/dialog-service';
import { I18nService } from '../../core/i18n/i18n.service';
import { ToastCenter } from '../../core/toasts/toast-center';
import type { DirectoryListing } from '../../sessions/directory-listing';
import type { RemoteSession } from '../../sessions/remote-session';
import type { RemoteTrash } from '../../sessions/remote-trash';
import type { TabSession } from '../../sessions/tab-session';
import { FileActions } from '../actions/file-actions';
import { isAcceptableName } from '../files/name-check';
import { LocalFiles } from '../local/local-files';
import { revealPath } from '../local/opener';
import type { DirectoryTree } from './directory-tree';
import type { TreeItem } from './tree-node';
import { ROOT_PATH, containsPath, parentPath, renamedPath } from './tree-paths';

/** Which side a tree row belongs to. */
export type TreeScope =
  { readonly local: true } | { readonly local: false; readonly tab: TabSession; readonly remote: RemoteSession };

type MovableListing = DirectoryListing & { moveTo(from: string, to: string): Promise<void> };

/** The targets that no other target contains: a folder goes with everything below it. */
export function outermostTargets<T extends { readonly path: string }>(targets: readonly T[]): T[] {
  return targets.filter((target) => !targets.some((other) => containsPath(other.path, target.path)));
}

@Injectable({ providedIn: 'root' })
export class TreeActions {
  readonly #i18n = inject(I18nService);
  readonly #local = inject(LocalFiles);
  readonly #files = inject(FileActions);
  readonly #dialogs = inject(DialogService);
  readonly #toasts = inject(ToastCenter);

  /** Whether the side takes writes: the local disk always, a server unless it is read-only. */
  writable(scope: TreeScope): boolean {
    return scope.local || scope.remote.protection() !== 'readonly';
  }

  /** A double-click: a folder opens in its listing, a local file is shown in the file manager. */
  open(item: TreeItem, scope: TreeScope): void {
    if (item.isDir) {
      void this.#listing(scope).listDir(item.path);
      return;
    }
    // A remote file opens in the preview once the tree can reach it; until then it does nothing.
    if (!scope.local) return;
    revealPath(item.path).catch((error: unknown) =>
      this.#toasts.error(this.#i18n.t('explorer.tree.revealFailed', { name: item.name }), {
        detail: this.#i18n.errorText(error),
      }),
    );
  }

  /** The files among the items, each from its own folder, into the local pane's folder. */
  async download(items: readonly TreeItem[], remote: RemoteSession): Promise<void> {
    // One batch: same-named files from two folders must not land on one local path.
    const files = items.filter((item) => !item.isDir).map((item) => ({ remotePath: item.path, name: item.name }));
    await this.#files.downloadFiles(remote, files, this.#local.currentPath());
  }

  /** The rename prompt; a valid new name moves the entry beside itself. True when renamed. */
  async rename(tree: DirectoryTree, item: TreeItem, scope: TreeScope): Promise<boolean> {
    if (item.path === ROOT_PATH) return false;
    const answer = await this.#dialogs.prompt({
      title: this.#i18n.t('explorer.tree.rename.title', { name: item.name }),
      value: item.name,
      confirmLabel: this.#i18n.t('explorer.tree.rename.confirm'),
    });
    const name = answer?.trim() ?? '';
    if (name === item.name || !isAcceptableName(name)) return false;
    const listing = this.#listing(scope);
    const parent = parentPath(item.path);
    try {
      await listing.moveTo(item.path, renamedPath(parent, name));
    } catch (error) {
      this.#toasts.error(this.#i18n.t('explorer.tree.rename.failed'), { detail: this.#i18n.errorText(error) });
      return false;
    }
    tree.clearSelection();
    // The listing shown inside the renamed folder follows it to its new place.
    const here = listing.currentPath();
    if (here === item.path || containsPath(item.path, here)) {
      await listing.listDir(renamedPath(parent, name) + here.slice(item.path.length), { history: false });
    }
    await this.#refreshAfterWrite(tree, listing, [parent]);
    return true;
  }

  /**
   * Deletes through the pane's own confirmations and batch (typed host name on "confirm" servers, one privileged
   * retry for the denied ones); what could not be removed stays selected.
   */
  async delete(tree: DirectoryTree, items: readonly TreeItem[], scope: TreeScope): Promise<void> {
    const targets = outermostTargets(items.filter((item) => item.path !== ROOT_PATH));
    if (targets.length === 0) return;
    const listing = this.#listing(scope);
    const host = !scope.local && scope.remote.protection() === 'confirm' ? scope.remote.host() : null;
    const remaining = await this.#files.deleteTargets(
      listing,
      targets.map(({ path, name, isDir }) => ({ path, name, isDir })),
      host,
    );
    // The deletion refreshed the listing where it showed a target's folder; the tree reloads its own copies.
    // A listing shown inside a deleted folder goes to the folder that held it.
    const here = listing.currentPath();
    const gone = targets.find(
      (target) => !remaining.includes(target.path) && (here === target.path || containsPath(target.path, here)),
    );
    if (gone) await listing.listDir(parentPath(gone.path), { history: false });
    tree.clearSelection();
    for (const folder of new Set(targets.map((target) => parentPath(target.path)))) await tree.refresh(folder);
    tree.selectPaths(remaining.filter((path) => tree.find(path) !== undefined));
  }

  /** Server rows into the remote trash; what could not go stays picked. */
  async trash(tree: DirectoryTree, items: readonly TreeItem[], trash: RemoteTrash): Promise<void> {
    const targets = outermostTargets(items.filter((item) => item.path !== ROOT_PATH));
    if (targets.length === 0) return;
    const failed = new Set(await trash.trashPaths(targets.map(({ name, path }) => ({ name, path }))));
    tree.clearSelection();
    for (const folder of new Set(targets.map((target) => parentPath(target.path)))) await tree.refresh(folder);
    tree.selectPaths(targets.filter((target) => failed.has(target.name)).map((target) => target.path));
  }

  /** The listing first when it shows the folder, then the tree's copy of it when expanded. */
  async #refreshAfterWrite(tree: DirectoryTree, listing: DirectoryListing, folders: readonly string[]) {
    for (const folder of folders) {
      if (listing.currentPath() === folder) await listing.refresh();
      await tree.refresh(folder);
    }
  }

  #listing(scope: TreeScope): MovableListing {
    return scope.local ? this.#local : scope.remote;
  }
}

// The file actions every pane calls, local or remote: rename, delete with confirmations that grow with the risk,
// create, download and upload with an overwrite check, copy names and paths.
import { Injectable, inject } from '@angular/core';
import { BatchProgress } from '../../core/batch/batch-progress';
import { call } from '../../core/commands';
import { DialogService } from '../../core/dialogs/dialog-service';
import { I18nService } from '../../core/i18n/i18n.service';
import { SettingsStore } from '../../core/settings/settings-store';
import { ToastCenter } from '../../core/toasts/toast-center';
import type { MenuItem } from '../../core/context-menu/menu-item';
import {
  UNKNOWN_FILE,
  type DirectoryListing,
  type ListingEntry,
  type RawEntry,
  type StatResult,
} from '../../sessions/directory-listing';
import { RemoteSession } from '../../sessions/remote-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { childPath } from '../../core/child-path';
import { shownName } from '../../core/shown-name';
import { LOCAL_DISK_ID, LocalFiles, downloadTarget } from '../local/local-files';
import { DIFF_READ_LIMIT, previewDiff } from '../../core/diff/line-diff';
import { OverwriteService, type DiffLine } from '../overwrite/overwrite-service';
import { downloadSides } from '../overwrite/overwrite-sides';
import { freeName } from '../clipboard/free-name';
import { TransferQueue } from './transfer-queue';
import { isAcceptableName, withDefaultExtension } from '../files/name-check';

/** One thing to delete, wherever its folder is (the tree deletes across folders). */
export interface DeleteTarget {
  readonly path: string;
  readonly name: string;
  readonly isDir: boolean;
}

export interface DeleteOptions {
  /**
   * "graded" (the panes, the default): the confirmations grow with the risk, and the host name is typed on servers
   * whose protection is "confirm". "once" (the tree): one danger confirmation whatever the protection.
   */
  readonly confirmation?: 'graded' | 'once';
}

/** One local file or folder to send. */
export interface UploadItem {
  readonly localPath: string;
  readonly remotePath: string;
  readonly name: string;
  readonly isDir: boolean;
}

/** The session's remote trash as the file actions use it: moves the entries, answers the names it could not move. */
export interface TrashMover {
  trash(entries: readonly ListingEntry[]): Promise<readonly string[]>;
}

/** The last component of a local path, "/" or "\" separated. */
function lastComponent(path: string): string {
  const parts = path.split(/[/\\]/).filter((part) => part !== '');
  return parts.at(-1) ?? '';
}

function sourcesIn(fromDir: string, files: readonly ListingEntry[]): DownloadSource[] {
  return files.map((file) => ({ remotePath: childPath(fromDir, file.name), name: file.name }));
}

function sameFolder(a: string, b: string): boolean {
  const bare = (path: string) => (path.length > 1 ? path.replace(/[/\\]+$/, '') || '/' : path);
  return bare(a) === bare(b);
}

/** A remote file to download. */
export interface DownloadSource {
  readonly remotePath: string;
  readonly name: string;
}

interface PlannedDownload extends DownloadSource {
  readonly localPath: string;
}

/** What an overwrite question's "for all" answer settles for the rest of a batch. */
export interface BatchMemory {
  decision: 'overwrite-all' | 'skip-all' | null;
}

interface RemovalOutcome {
  failed: DeleteTarget[];
  skipped: DeleteTarget[];
}

@Injectable({ providedIn: 'root' })
export class FileActions {
  readonly #dialogs = inject(DialogService);
  readonly #toasts = inject(ToastCenter);
  readonly #i18n = inject(I18nService);
  readonly #settings = inject(SettingsStore);
  readonly #local = inject(LocalFiles);
  readonly #tabs = inject(TabSessions);
  readonly #overwrite = inject(OverwriteService);
  // One delete batch per tab session and one for the local disk: its toast key carries which, and a second run on the
  // same side is refused, with a toast, while one is going.
  readonly #deleteBatches = new Map<string, BatchProgress>();

  // ---- rename and create -------------------------------------------------------------------------------------------

  // Paths are worked out when the action is asked for (a menu opening, a key press), never when the prompt is answered:
  // a listing that lands meanwhile must not move the action into another folder.

  /** True when renamed; `at` is the entry's path. */
  async renameEntry(
    listing: DirectoryListing,
    entry: ListingEntry,
    at: string = listing.pathTo(entry.name),
  ): Promise<boolean> {
    const answer = await this.#dialogs.prompt({
      title: this.#t('rename.title', { name: entry.name }),
      value: entry.name,
      confirmLabel: this.#t('rename.button'),
    });
    const name = answer?.trim() ?? '';
    if (name === entry.name || !isAcceptableName(name)) return false;
    return listing.renameAt(at, name);
  }

  createDirIn(listing: DirectoryListing, title: string, folder: string = listing.currentPath()): Promise<boolean> {
    return this.#createIn(title, this.#t('create.folderPlaceholder'), undefined, (name) =>
      listing.mkdirAt(childPath(folder, name)),
    );
  }

  createFileIn(listing: DirectoryListing, title: string, folder: string = listing.currentPath()): Promise<boolean> {
    return this.#createIn(title, this.#t('create.filePlaceholder'), this.#t('create.fileMessage'), (name) =>
      listing.mkfileAt(childPath(folder, withDefaultExtension(name))),
    );
  }

  async #createIn(
    title: string,
    placeholder: string,
    message: string | undefined,
    create: (name: string) => Promise<boolean>,
  ): Promise<boolean> {
    const answer = await this.#dialogs.prompt({
      title,
      ...(message !== undefined && { message }),
      placeholder,
      confirmLabel: this.#t('create.button'),
    });
    const name = answer?.trim() ?? '';
    if (!isAcceptableName(name)) return false;
    return create(name);
  }

  // ---- delete ------------------------------------------------------------------------------------------------------

  /** `host` is given when the server's protection is "confirm". True when removed. */
  async deleteEntry(
    listing: DirectoryListing,
    entry: ListingEntry,
    host?: string | null,
    at: string = listing.pathTo(entry.name),
  ): Promise<boolean> {
    const left = await this.deleteTargets(listing, [{ path: at, name: entry.name, isDir: entry.isDir }], host);
    return left.length === 0;
  }

  /** The listing's selection, with the confirmations for several and the batch. */
  async deleteSelection(listing: DirectoryListing, host?: string | null): Promise<void> {
    const targets = listing
      .selectedEntries()
      .map((entry) => ({ path: listing.pathTo(entry.name), name: entry.name, isDir: entry.isDir }));
    if (targets.length === 0) return;
    await this.deleteTargets(listing, targets, host);
  }

  /**
   * Any set of targets (the tree's, across folders), through the same confirmations and the same batch as the
   * selection. Resolves with the paths that remain (failed or skipped); all of them when the user declined.
   */
  async deleteTargets(
    listing: DirectoryListing,
    targets: readonly DeleteTarget[],
    host?: string | null,
    options: DeleteOptions = {},
  ): Promise<string[]> {
    if (targets.length === 0) return [];
    const confirmed =
      options.confirmation === 'once'
        ? await this.#confirmOnce(targets)
        : targets.length === 1
          ? await this.#confirmOne(targets[0], host ?? null)
          : await this.#confirmMany(targets, host ?? null);
    if (!confirmed) return targets.map((target) => target.path);
    return this.#removeAll(listing, targets);
  }

  reportFailures(names: readonly string[]): void {
    if (names.length === 0) return;
    const message =
      names.length === 1 ? this.#t('delete.failedOne') : this.#t('delete.failedMany', { count: names.length });
    const shown = names.slice(0, 3).join(', ');
    const detail = names.length > 3 ? this.#t('delete.failedMore', { shown, rest: names.length - 3 }) : shown;
    this.#toasts.error(message, { detail });
  }

  /** Remote only: the trash moves the selection; what it could not move stays selected. */
  async trashSelection(remote: RemoteSession, trash: TrashMover): Promise<void> {
    const entries = remote.selectedEntries();
    if (entries.length === 0) return;
    const failed = await trash.trash(entries);
    remote.selectNames([...failed]);
  }

  async #confirmOne(target: DeleteTarget, host: string | null): Promise<boolean> {
    const name = target.name;
    if (host) {
      const answer = await this.#dialogs.prompt({
        title: this.#t('delete.protectedOne', { name }),
        message: this.#t(target.isDir ? 'delete.protectedDir' : 'delete.protectedFile', { host }),
        placeholder: host,
        confirmLabel: this.#t('delete.button'),
        danger: true,
      });
      return answer !== null && answer.trim() === host.trim();
    }
    if (target.isDir) {
      const answer = await this.#dialogs.prompt({
        title: this.#t('delete.dirTitle', { name }),
        message: this.#t('delete.dirMessage', { name }),
        placeholder: name,
        confirmLabel: this.#t('delete.dirButton'),
        danger: true,
      });
      // The dialog shows the name escaped: what the user sees there is accepted too.
      return answer !== null && [name.trim(), shownName(name).trim()].includes(answer.trim());
    }
    return this.#dialogs.confirm({
      title: this.#t('delete.fileTitle', { name }),
      message: this.#t('delete.final'),
      confirmLabel: this.#t('delete.button'),
      danger: true,
    });
  }

  async #confirmMany(targets: readonly DeleteTarget[], host: string | null): Promise<boolean> {
    const count = targets.length;
    const dirs = targets.filter((target) => target.isDir).length;
    const detail = dirs > 0 ? this.#t('delete.detailDirs', { count, dirs }) : this.#t('delete.detailFiles', { count });
    if (host) {
      const answer = await this.#dialogs.prompt({
        title: this.#t('delete.protectedMany', { count }),
        message: this.#t('delete.protectedManyMessage', { detail, host }),
        placeholder: host,
        confirmLabel: this.#t('delete.button'),
        danger: true,
      });
      return answer !== null && answer.trim() === host.trim();
    }
    if (dirs > 0) {
      return this.#dialogs.confirm({
        title: this.#t('delete.manyDirsTitle', { count, dirs }),
        message: detail,
        acknowledge: this.#t('delete.acknowledge', { count }),
        confirmLabel: this.#t('delete.dirButton'),
        danger: true,
      });
    }
    return this.#dialogs.confirm({
      title: this.#t('delete.manyFilesTitle', { count }),
      message: this.#t('delete.manyFilesMessage', { detail }),
      confirmLabel: this.#t('delete.button'),
      danger: true,
    });
  }

  /** The tree's one question: no host name, whatever the server's protection. */
  #confirmOnce(targets: readonly DeleteTarget[]): Promise<boolean> {
    const count = targets.length;
    const dirs = targets.filter((target) => target.isDir).length;
    return this.#dialogs.confirm({
      title:
        count === 1
          ? this.#t('delete.fileTitle', { name: targets[0].name })
          : this.#t('delete.manyFilesTitle', { count }),
      message: dirs > 0 ? this.#t('delete.detailDirs', { count, dirs }) : this.#t('delete.final'),
      confirmLabel: this.#t('delete.button'),
      danger: true,
    });
  }

  /**
   * Removes the targets one after the other inside the listing's batch, so denied removals on SSH servers are
   * replayed together with one privileged request; never stops on a failure, only on the user's stop.
   */
  async #removeAll(listing: DirectoryListing, targets: readonly DeleteTarget[]): Promise<string[]> {
    const outcome = await this.#deleteBatchFor(listing).run(
      targets.length,
      {
        working: this.#t('delete.working'),
        counting: (done, total) => this.#t('delete.counting', { done, total }),
        stop: this.#t('delete.stop'),
      },
      (itemDone, stopRequested) =>
        listing.runBatch(async (): Promise<RemovalOutcome> => {
          const failed: DeleteTarget[] = [];
          const skipped: DeleteTarget[] = [];
          for (const target of targets) {
            if (stopRequested()) {
              skipped.push(target);
              continue;
            }
            try {
              await listing.removeSilently(target.path, target.isDir);
            } catch {
              failed.push(target);
            }
            itemDone();
          }
          return { failed, skipped };
        }),
    );
    if (outcome === 'busy') {
      this.#toasts.info(this.#t('delete.busy'), { detail: this.#t('delete.busyDetail') });
      return targets.map((target) => target.path);
    }

    const recovered = listing.batchRecovered();
    const failed = new Set(outcome.failed.filter((target) => !recovered.has(target.path)));
    const skipped = new Set(outcome.skipped);
    const remaining = targets.filter((target) => failed.has(target) || skipped.has(target));

    // Names only mean something in the listing's own folder: the selection follows when every target is there.
    const here = (target: DeleteTarget) => listing.pathTo(target.name) === target.path;
    if (targets.every(here)) listing.selectNames(remaining.map((target) => target.name));
    if (targets.some(here)) await listing.refresh();

    if (skipped.size > 0) {
      this.#toasts.info(
        this.#t('delete.counting', { done: targets.length - remaining.length, total: targets.length }),
        {
          detail: this.#t('delete.stopped', { count: skipped.size }),
        },
      );
    }
    if (failed.size > 0) this.reportFailures(targets.filter((target) => failed.has(target)).map((t) => t.name));
    return remaining.map((target) => target.path);
  }

  #deleteBatchFor(listing: DirectoryListing): BatchProgress {
    const session = listing instanceof RemoteSession ? listing.sessionId : LOCAL_DISK_ID;
    let batch = this.#deleteBatches.get(session);
    if (!batch) {
      batch = new BatchProgress(this.#toasts, 'delete', session);
      this.#deleteBatches.set(session, batch);
    }
    return batch;
  }

  // ---- download ----------------------------------------------------------------------------------------------------

  /** The local folder downloads go to, or null when the user cancelled the picker. */
  async resolveDownloadDir(ask: boolean): Promise<string | null> {
    const here = this.#local.currentPath();
    if (!ask && !this.#settings.askDownloadDir()) return here;
    try {
      const picked = await call('plugin:dialog|open', {
        options: { directory: true, multiple: false, defaultPath: here },
      });
      return typeof picked === 'string' && picked !== '' ? picked : null;
    } catch (error) {
      this.#toasts.error(this.#t('download.pickerFailed'), { detail: this.#i18n.errorText(error) });
      return null;
    }
  }

  async download(
    remote: RemoteSession,
    entry: ListingEntry,
    ask = false,
    remotePath: string = remote.pathTo(entry.name),
  ): Promise<boolean> {
    if (entry.isDir) return false;
    const queue = this.#queueOf(remote);
    if (!queue) return false;
    const folder = await this.resolveDownloadDir(ask);
    if (folder === null) return false;
    const [planned] = await this.#planDownloads(remote, queue, [{ remotePath, name: entry.name }], folder);
    if (!planned) return false;
    const ok = await queue.download(planned.remotePath, planned.localPath, planned.name);
    if (ok) await this.#refreshLocalShowing(folder);
    return ok;
  }

  downloadSelection(remote: RemoteSession, ask = false): Promise<void> {
    return this.downloadMany(remote, remote.selectedEntries(), undefined, ask);
  }

  /** Files only, from the remote listing's current folder (or `fromDir`). */
  async downloadMany(
    remote: RemoteSession,
    entries: readonly ListingEntry[],
    fromDir?: string,
    ask = false,
  ): Promise<void> {
    const files = entries.filter((entry) => !entry.isDir);
    if (files.length === 0) return;
    const queue = this.#queueOf(remote);
    if (!queue) return;
    const from = fromDir ?? remote.currentPath();
    const folder = await this.resolveDownloadDir(ask);
    if (folder === null) return;
    await this.#downloadAll(remote, queue, sourcesIn(from, files), folder);
  }

  /** A drop on a local folder: files only, folders warned about once. */
  async downloadInto(
    remote: RemoteSession,
    entries: readonly ListingEntry[],
    fromDir: string,
    localDir: string,
  ): Promise<void> {
    const files = entries.filter((entry) => !entry.isDir);
    if (files.length < entries.length) {
      this.#toasts.info(this.#t('download.foldersSkipped'), { detail: this.#t('download.foldersSkippedDetail') });
    }
    if (files.length === 0) return;
    await this.downloadFiles(remote, sourcesIn(fromDir, files), localDir);
  }

  /** Files from any folders (the tree's selection) into one local folder, as one batch. */
  async downloadFiles(remote: RemoteSession, sources: readonly DownloadSource[], localDir: string): Promise<void> {
    const queue = this.#queueOf(remote);
    if (!queue || sources.length === 0) return;
    await this.#downloadAll(remote, queue, sources, localDir);
  }

  /** Queues every file once its target is settled; once all have ended, whatever their outcome, the local pane is refreshed. */
  async #downloadAll(
    remote: RemoteSession,
    queue: TransferQueue,
    sources: readonly DownloadSource[],
    folder: string,
  ): Promise<void> {
    const planned = await this.#planDownloads(remote, queue, sources, folder);
    await Promise.allSettled(planned.map((file) => queue.download(file.remotePath, file.localPath, file.name)));
    await this.#refreshLocalShowing(folder);
  }

  /**
   * Where each file goes. A local file already there is asked about (replace, keep both, skip, or the same for the
   * rest of the batch); a local folder of that name is only ever kept beside. Two files of the batch, or a download
   * already under way in this window, never share a local path: the later one keeps both under a free name.
   */
  async #planDownloads(
    remote: RemoteSession,
    queue: TransferQueue,
    sources: readonly DownloadSource[],
    folder: string,
  ): Promise<PlannedDownload[]> {
    const claimed = new Set(queue.downloadTargetsInUse());
    const taken = async (name: string) => {
      const path = downloadTarget(folder, name);
      return claimed.has(path) || (await this.#local.stat(path))?.exists === true;
    };
    const memory: BatchMemory = { decision: null };
    const planned: PlannedDownload[] = [];
    for (const source of sources) {
      const target = downloadTarget(folder, source.name);
      let name: string | null = source.name;
      if (claimed.has(target)) {
        name = await freeName(source.name, taken);
      } else {
        // A target that could not be looked at may be there: asked about, never written over unasked.
        const there = (await this.#local.stat(target)) ?? UNKNOWN_FILE;
        if (there.exists) {
          const several = sources.length > 1;
          name = await this.#settleDownload(remote, source, target, there, several, memory, taken);
        }
      }
      if (name === null) continue;
      const localPath = downloadTarget(folder, name);
      claimed.add(localPath);
      planned.push({ remotePath: source.remotePath, localPath, name });
    }
    return planned;
  }

  /** The name to download under, or null to skip the file. */
  async #settleDownload(
    remote: RemoteSession,
    source: DownloadSource,
    target: string,
    there: StatResult,
    several: boolean,
    memory: BatchMemory,
    taken: (name: string) => Promise<boolean>,
  ): Promise<string | null> {
    if (there.isDir) {
      const free = await freeName(source.name, taken);
      const keep = await this.#dialogs.confirm({
        title: this.#i18n.t('explorer.clipboard.keepBoth.title', { name: source.name }),
        message: this.#i18n.t('explorer.clipboard.keepBoth.message', { name: free }),
        confirmLabel: this.#i18n.t('explorer.clipboard.keepBoth.confirm'),
      });
      return keep ? free : null;
    }
    if (memory.decision === 'overwrite-all') return source.name;
    if (memory.decision === 'skip-all') return null;
    const incoming = (await remote.stat(source.remotePath)) ?? UNKNOWN_FILE;
    const targetTime = there.mtime ?? 0;
    const sourceTime = incoming.mtime ?? 0;
    const answer = await this.#overwrite.request({
      name: source.name,
      sides: downloadSides(this.#i18n),
      batch: several,
      canKeepBoth: true,
      remoteNewer: targetTime > 0 && sourceTime > 0 && targetTime > sourceTime,
      remote: there,
      local: incoming,
      loadDiff: () => this.#downloadDiff(remote, source.remotePath, target),
    });
    switch (answer) {
      case 'overwrite-all':
        memory.decision = 'overwrite-all';
        return source.name;
      case 'overwrite':
        return source.name;
      case 'keep-both':
        return freeName(source.name, taken);
      case 'skip-all':
        memory.decision = 'skip-all';
        return null;
      default:
        return null;
    }
  }

  /** From the local text being replaced to the server's. */
  async #downloadDiff(remote: RemoteSession, remotePath: string, localPath: string): Promise<DiffLine[] | null> {
    const [localText, remoteText] = await Promise.all([
      this.#local.readText(localPath, DIFF_READ_LIMIT),
      remote.readText(remotePath, DIFF_READ_LIMIT),
    ]);
    return previewDiff(localText ?? null, remoteText ?? null);
  }

  async #refreshLocalShowing(folder: string): Promise<void> {
    if (sameFolder(folder, this.#local.currentPath())) await this.#local.refresh();
  }

  // ---- upload ------------------------------------------------------------------------------------------------------

  /**
   * Folders recursively, each file with the overwrite check; true when any upload succeeded. A run that may hold
   * several files (a folder, or more than one item) offers the "for all" answers, which settle the rest of the run.
   */
  async uploadInto(remote: RemoteSession, items: readonly UploadItem[]): Promise<boolean> {
    const queue = this.#queueOf(remote);
    if (!queue) return false;
    const started: Promise<boolean>[] = [];
    const memory: BatchMemory | null = items.length > 1 || items.some((item) => item.isDir) ? { decision: null } : null;
    for (const item of items) await this.#planUpload(remote, queue, item, started, memory);
    const results = await Promise.allSettled(started);
    const any = results.some((result) => result.status === 'fulfilled' && result.value);
    if (any) await remote.refresh();
    return any;
  }

  uploadMany(remote: RemoteSession, items: readonly UploadItem[]): Promise<boolean> {
    return this.uploadInto(remote, items);
  }

  /** One file, queued only when the overwrite check lets it go. */
  async uploadWithGuard(remote: RemoteSession, localPath: string, remotePath: string, name: string): Promise<boolean> {
    const queue = this.#queueOf(remote);
    if (!queue) return false;
    if (!(await this.confirmOverwrite(remote, localPath, remotePath, name))) return false;
    return queue.upload(localPath, remotePath, name);
  }

  /** A local path (file or folder) into a remote folder. */
  async uploadPathWithGuard(remote: RemoteSession, localPath: string, remoteDir: string): Promise<boolean> {
    const name = lastComponent(localPath);
    if (name === '') return false;
    const found = await this.#local.stat(localPath);
    return this.uploadInto(remote, [
      { localPath, remotePath: childPath(remoteDir, name), name, isDir: found?.isDir === true },
    ]);
  }

  /**
   * True when the upload may go (nothing there, or the user chose to overwrite). With a batch's memory the question
   * offers "Ignorer tout" and "Écraser tout", and once one is chosen the rest of the batch is not asked.
   */
  async confirmOverwrite(
    remote: RemoteSession,
    localPath: string,
    remotePath: string,
    name: string,
    memory: BatchMemory | null = null,
  ): Promise<boolean> {
    // A connection carrying one command at a time gets no look-up, and read-only servers refuse the upload anyway.
    if (remote.can.transferSlots === 1 || remote.protection() === 'readonly') return true;
    // A server file that could not be looked at may be there: the question is asked, as for one of unknown age.
    const there = (await remote.stat(remotePath)) ?? UNKNOWN_FILE;
    if (!there.exists || there.isDir) return true;
    if (memory?.decision === 'overwrite-all') return true;
    if (memory?.decision === 'skip-all') return false;
    // A local file that cannot be examined still goes through the question, as an empty one of unknown age.
    const mine: StatResult = (await this.#local.stat(localPath)) ?? UNKNOWN_FILE;
    const remoteTime = there.mtime ?? 0;
    const localTime = mine.mtime ?? 0;
    const answer = await this.#overwrite.request({
      name,
      batch: memory !== null,
      remoteNewer: remoteTime > 0 && localTime > 0 && remoteTime > localTime,
      remote: there,
      local: mine,
      loadDiff: () => this.#uploadDiff(remote, localPath, remotePath),
    });
    if (memory && (answer === 'overwrite-all' || answer === 'skip-all')) memory.decision = answer;
    return answer === 'overwrite' || answer === 'overwrite-all';
  }

  /** The line diff of the server's text against the local one, or null when either is unreadable or binary. */
  async #uploadDiff(remote: RemoteSession, localPath: string, remotePath: string): Promise<DiffLine[] | null> {
    const [remoteText, localText] = await Promise.all([
      remote.readText(remotePath, DIFF_READ_LIMIT),
      this.#local.readText(localPath, DIFF_READ_LIMIT),
    ]);
    return previewDiff(remoteText ?? null, localText ?? null);
  }

  async #planUpload(
    remote: RemoteSession,
    queue: TransferQueue,
    item: UploadItem,
    started: Promise<boolean>[],
    memory: BatchMemory | null,
  ): Promise<void> {
    if (!item.isDir) {
      if (await this.confirmOverwrite(remote, item.localPath, item.remotePath, item.name, memory)) {
        started.push(queue.upload(item.localPath, item.remotePath, item.name));
      }
      return;
    }
    try {
      await remote.ensureDir(item.remotePath);
    } catch (error) {
      this.#toasts.error(this.#t('upload.folderFailed', { name: item.name }), {
        detail: this.#i18n.errorText(error),
      });
      return;
    }
    for (const child of await this.#localChildren(item.localPath)) {
      await this.#planUpload(
        remote,
        queue,
        {
          localPath: downloadTarget(item.localPath, child.name),
          remotePath: childPath(item.remotePath, child.name),
          name: child.name,
          isDir: child.is_dir,
        },
        started,
        memory,
      );
    }
  }

  /** Every entry, hidden ones included; a folder that cannot be listed counts as empty. */
  async #localChildren(path: string): Promise<RawEntry[]> {
    try {
      const raw = await call('local_list_dir', { path });
      return Array.isArray(raw) ? raw : [];
    } catch {
      return [];
    }
  }

  #queueOf(remote: RemoteSession): TransferQueue | null {
    return this.#tabs.get(remote.sessionId)?.service(TransferQueue) ?? null;
  }

  // ---- copy --------------------------------------------------------------------------------------------------------

  /** The "Copier" entry with its "Le nom"/"Le chemin" children. */
  copyActions(entries: readonly { readonly name: string }[], paths: readonly string[]): MenuItem {
    return {
      label: this.#t('copy.menu'),
      icon: 'copy',
      children: [
        {
          label: this.#t(entries.length > 1 ? 'copy.names' : 'copy.name'),
          action: () => void this.copyPath(entries.map((entry) => entry.name).join('\n')),
        },
        {
          label: this.#t(paths.length > 1 ? 'copy.paths' : 'copy.path'),
          action: () => void this.copyPath(paths.join('\n')),
        },
      ],
    };
  }

  /** Writes the text to the system clipboard, with a toast either way. */
  async copyPath(text: string): Promise<void> {
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      this.#toasts.error(this.#t('copy.unavailable'));
      return;
    }
    this.#toasts.success(this.#t('copy.copied'), { detail: text });
  }

  #t(key: string, params?: Record<string, unknown>): string {
    return this.#i18n.t(`explorer.files.${key}`, params);
  }
}

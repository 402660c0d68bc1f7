// One tab's file transfers: downloads, uploads and server-to-server copies under a limited number of slots, their
// progress, cancelling, interruption when the server is left and resuming later on the same server, the optional
// SHA-256 check, and the list kept across reloads. One instance per tab, provided by the tab host.
import { DestroyRef, Injectable, computed, inject, signal } from '@angular/core';
import { call } from '../../core/commands';
import { I18nService } from '../../core/i18n/i18n.service';
import type { TextParams } from '../../core/i18n/dictionary';
import { ActivityJournal, type JournalKind } from '../../core/journal/activity-journal';
import { listenWhileAlive } from '../../core/owned-listen';
import { SettingsStore } from '../../core/settings/settings-store';
import { PageStorage } from '../../core/storage/page-storage';
import { ToastCenter } from '../../core/toasts/toast-center';
import { serverKey } from '../../sessions/connect-request';
import type { RemoteFs } from '../../sessions/remote-fs';
import { LeaveConfirmation } from '../../sessions/leave-confirmation';
import { NO_CONNECTION, RemoteSession, type LeaveReason } from '../../sessions/remote-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { LocalFiles } from '../local/local-files';
import { revealPath } from '../local/opener';
import { LEAVE_TEXT_KEYS } from '../transfers/leave-texts';
import { SlotQueue, type SlotBody } from '../transfers/slot-queue';
import { compareSource, stampOf, type SourceStamp } from '../transfers/source-stamp';
import { isUnderway, type TransferDirection, type TransferRecord } from '../transfers/transfer-record';
import { slotCount } from '../transfers/transfer-slots';
import { transferSpeed } from '../transfers/transfer-speed';
import {
  CORRUPT_SUFFIX,
  TRANSFERS_WRITE_DELAY_MS,
  TRANSFERS_WRITE_MAX_WAIT_MS,
  parseStoredTransfers,
  restoredAfterReload,
  transfersKey,
} from '../transfers/transfer-storage';
import { textOf } from '../../core/errors';

export type { TransferDirection, TransferRecord, TransferStatus, VerifyState } from '../transfers/transfer-record';

export const CANCELLED_MARKER = 'VELMAR_CANCELLED';
/** The back end writes a transfer to this name beside its target and renames it once complete. */
export const PARTIAL_SUFFIX = '.velmarpart';
/** Larger files are not hashed after the transfer: reading them twice more would take too long. */
export const VERIFY_MAX_BYTES = 2 ** 31;
export const JUST_DOWNLOADED_MS = 2500;
export const DOWNLOADS_DONE_TOAST_MS = 6500;

/** How one run of an upload or download goes out. */
interface RunPlan {
  /** The files of the connection it was queued on: the commands and the digest check follow them. */
  readonly fs: RemoteFs;
  /** Asked to continue the partial file (a resume); the source check may still start it over. */
  readonly resume: boolean;
}

interface FinishedDownload {
  readonly name: string;
  readonly localPath: string;
}

function isProgress(payload: unknown): payload is { id: string; transferred: number; total: number } {
  if (typeof payload !== 'object' || payload === null) return false;
  const { id, transferred, total } = payload as Record<string, unknown>;
  return typeof id === 'string' && typeof transferred === 'number' && typeof total === 'number';
}

/** The local path up to its last "/", or "/". */
function folderOf(path: string): string {
  const cut = path.lastIndexOf('/');
  return cut > 0 ? path.slice(0, cut) : '/';
}

/** The record with the source's stamp, or without one when the source could not be looked at. */
function stamped(record: TransferRecord, stamp: SourceStamp | null): TransferRecord {
  const { sourceSize: _size, sourceMtime: _mtime, ...rest } = record;
  return stamp ? { ...rest, sourceSize: stamp.size, sourceMtime: stamp.mtime } : rest;
}

@Injectable()
export class TransferQueue {
  readonly #remote = inject(RemoteSession);
  readonly #journal = inject(ActivityJournal);
  readonly #settings = inject(SettingsStore);
  readonly #toasts = inject(ToastCenter);
  readonly #i18n = inject(I18nService);
  readonly #storage = inject(PageStorage);
  readonly #local = inject(LocalFiles);
  readonly #tabs = inject(TabSessions);
  readonly #session = this.#remote.sessionId;
  readonly #key = transfersKey(this.#session);

  /** Set when an unreadable stored list could not be kept aside: writing would then lose it. */
  #storeBlocked = false;
  #destroyed = false;
  #writeTimer: ReturnType<typeof setTimeout> | null = null;
  #firstUnsavedAt: number | null = null;

  readonly #transfers = signal<readonly TransferRecord[]>(this.#load());
  readonly #justDownloaded = signal<ReadonlySet<string>>(new Set());
  readonly #justDownloadedTimers = new Map<string, ReturnType<typeof setTimeout>>();

  readonly #slots = new SlotQueue(
    () => slotCount(this.#remote.can.transferSlots, this.#settings.parallelTransfers()),
    (id) => this.#started(id),
  );
  /** Running transfers marked interrupted by a leave: their back-end command is left to end by itself. */
  readonly #abandoned = new Set<string>();
  /** The run of each transfer until it has fully ended, an interrupted one included. */
  readonly #runs = new Map<string, Promise<boolean>>();
  /** Resumed transfers waiting for their interrupted run to end before they queue for a slot. */
  readonly #waitingEnd = new Set<string>();
  /** Running transfers the user stopped, possibly before their command went out. */
  readonly #cancelAsked = new Set<string>();
  readonly #cancelRepeated = new Set<string>();
  /** Bytes already there when a run began: 0 for a fresh one, its first progress reading for a resumed one. */
  readonly #runBase = new Map<string, number | null>();
  #finishedDownloads: FinishedDownload[] = [];

  /** Newest first. */
  readonly transfers = this.#transfers.asReadonly();
  /** Remote paths downloaded in the last 2.5 s. */
  readonly justDownloaded = this.#justDownloaded.asReadonly();
  readonly activeCount = computed(() => this.transfers().filter(isUnderway).length);
  readonly runningCount = computed(() => this.transfers().filter((t) => t.status === 'active').length);
  readonly queuedCount = computed(() => this.transfers().filter((t) => t.status === 'queued').length);

  constructor() {
    const destroyRef = inject(DestroyRef);
    listenWhileAlive<unknown>('transfer:progress', ({ payload }) => this.#progress(payload), destroyRef);
    const stopLeaving = this.#remote.onLeaving((reason) => this.#leaving(reason));
    // The leave question counts a session's transfers through its tab.
    const tabs = this.#tabs;
    inject(LeaveConfirmation).activeTransfers = (remote) =>
      tabs.get(remote.sessionId)?.service(TransferQueue)?.activeCount() ?? 0;
    // A change made just before the window closes must not wait for a timer that never fires.
    const flush = () => this.#flush();
    globalThis.addEventListener?.('pagehide', flush);
    destroyRef.onDestroy(() => {
      stopLeaving();
      globalThis.removeEventListener?.('pagehide', flush);
      for (const timer of this.#justDownloadedTimers.values()) clearTimeout(timer);
      flush();
      this.#destroyed = true;
    });
  }

  // ---- starting ----------------------------------------------------------------------------------------------------

  /** Resolves when the transfer ends: true on success. */
  download(remotePath: string, localPath: string, name: string): Promise<boolean> {
    return this.#start('download', remotePath, localPath, name);
  }

  /** Resolves when the transfer ends: true on success. */
  upload(localPath: string, remotePath: string, name: string): Promise<boolean> {
    return this.#start('upload', remotePath, localPath, name);
  }

  /** A server-to-server copy from another tab's server into this tab's current one. */
  bridge(fromConnection: string, fromPath: string, toPath: string, name: string, route: string): Promise<boolean> {
    // The copy writes to this tab's server just as an upload does.
    if (this.#refusedReadOnly(toPath, 'readOnlyCopy', 'copie entre serveurs : lecture seule'))
      return Promise.resolve(false);
    const id = crypto.randomUUID();
    this.#add({
      ...this.#fresh(id, name, 'remote'),
      connectionId: fromConnection,
      remotePath: fromPath,
      localPath: toPath,
      route,
    });
    return this.withSlot(id, () => this.#runBridge(id, fromConnection, fromPath, toPath));
  }

  /** Runs any body under a slot of this queue. */
  withSlot(id: string, body: SlotBody): Promise<boolean> {
    return this.#slots.add(id, body);
  }

  #start(direction: 'download' | 'upload', remotePath: string, localPath: string, name: string): Promise<boolean> {
    const connectionId = this.#remote.connectionId();
    if (connectionId === null) return Promise.resolve(false);
    if (direction === 'upload' && this.#refusedReadOnly(remotePath, 'readOnlyUpload', 'upload : lecture seule'))
      return Promise.resolve(false);
    // Two downloads on one local path would share one partial file.
    if (direction === 'download' && this.downloadTargetsInUse().has(localPath)) {
      this.#toasts.error(this.#t('targetInUse', { path: localPath }));
      this.#log('error', remotePath, `téléchargement déjà en cours vers ${localPath}`, false);
      return Promise.resolve(false);
    }
    const id = crypto.randomUUID();
    this.#add({ ...this.#fresh(id, name, direction), connectionId, remotePath, localPath });
    // The connection is fixed here: a reconnection later does not move a queued transfer.
    const plan: RunPlan = { fs: this.#remote.fs(), resume: false };
    return this.withSlot(id, () => this.#run(id, plan));
  }

  #refusedReadOnly(path: string, textKey: string, detail: string): boolean {
    if (this.#remote.protection() !== 'readonly') return false;
    this.#remote.reportError(this.#t(textKey));
    this.#log('error', path, detail, false);
    return true;
  }

  #fresh(id: string, name: string, direction: TransferDirection): TransferRecord {
    return {
      id,
      name,
      direction,
      transferred: 0,
      total: 0,
      status: 'queued',
      error: null,
      connectionId: '',
      remotePath: '',
      localPath: '',
      startedAt: Date.now(),
      speed: 0,
    };
  }

  #started(id: string): void {
    this.#runBase.set(id, 0);
    this.#patch(id, (record) => ({ ...record, status: 'active', startedAt: Date.now(), speed: 0 }));
  }

  // ---- running an upload or download -------------------------------------------------------------------------------

  #run(id: string, plan: RunPlan): Promise<boolean> {
    const run = this.#runTracked(id, plan);
    this.#runs.set(id, run);
    const forget = () => {
      if (this.#runs.get(id) === run) this.#runs.delete(id);
    };
    run.then(forget, forget);
    return run;
  }

  async #runTracked(id: string, plan: RunPlan): Promise<boolean> {
    const before = this.#find(id);
    if (!before) return false;
    try {
      return await this.#runOnce(before, plan);
    } finally {
      this.#cancelAsked.delete(id);
      this.#cancelRepeated.delete(id);
      if (before.direction === 'download') this.#announceDownloads();
    }
  }

  async #runOnce(before: TransferRecord, plan: RunPlan): Promise<boolean> {
    const { id } = before;
    const stamp = await this.#lookAtSource(before, plan);
    let resume = false;
    let restartNote: string | null = null;
    if (plan.resume) {
      const verdict = compareSource({ size: before.sourceSize, mtime: before.sourceMtime }, stamp);
      resume = verdict === 'same';
      if (!resume) restartNote = this.#t(verdict === 'changed' ? 'restart.changed' : 'restart.unknown');
    }
    // A leave or a cancel that came while the source was looked at: nothing has gone out yet.
    if (this.#abandoned.delete(id)) return false;
    if (this.#cancelAsked.has(id)) {
      this.#endCancelled(id);
      return false;
    }
    if (!resume) {
      this.#patch(id, (record) => ({
        ...stamped(record, stamp),
        ...(restartNote !== null && { error: restartNote, transferred: 0, total: 0 }),
      }));
    }
    this.#runBase.set(id, resume ? null : 0);

    const record = this.#find(id) ?? before;
    const job = {
      connectionId: record.connectionId,
      remotePath: record.remotePath,
      localPath: record.localPath,
      transferId: id,
      resume,
    };
    try {
      const bytes = await (record.direction === 'upload' ? plan.fs.upload(job) : plan.fs.download(job));
      return this.#succeeded(record, Number(bytes) || 0, plan);
    } catch (error) {
      return this.#failed(record, error);
    }
  }

  /** The source's size and time now: the remote file for a download, the local one for an upload. */
  async #lookAtSource(record: TransferRecord, plan: RunPlan): Promise<SourceStamp | null> {
    try {
      const stat =
        record.direction === 'upload'
          ? await call('local_stat', { path: record.localPath })
          : await plan.fs.stat(record.connectionId, record.remotePath);
      return stampOf(stat);
    } catch {
      return null;
    }
  }

  #succeeded(record: TransferRecord, bytes: number, plan: RunPlan): boolean {
    const { id } = record;
    this.#abandoned.delete(id);
    this.#patch(id, (current) => ({ ...current, status: 'done', transferred: bytes }));
    this.#log(record.direction as JournalKind, record.remotePath, `${bytes} octets`);
    void this.#verify(id, bytes, plan);
    if (record.direction === 'download') this.#noteDownload(record);
    if (plan.resume) void (record.direction === 'download' ? this.#local.refresh() : this.#remote.refresh());
    return true;
  }

  #failed(record: TransferRecord, error: unknown): boolean {
    const { id } = record;
    // Already marked interrupted by the leave that made it fail.
    if (this.#abandoned.delete(id)) return false;
    const text = this.#i18n.errorText(error);
    if (text === CANCELLED_MARKER) {
      this.#endCancelled(id);
      return false;
    }
    void this.#remote.probeAfterFailure(record.connectionId);
    this.#patch(id, (current) => ({
      ...current,
      status: current.transferred > 0 ? 'interrupted' : 'error',
      error: text,
      speed: 0,
    }));
    this.#log(record.direction as JournalKind, record.remotePath, text, false);
    return false;
  }

  #endCancelled(id: string): void {
    const record = this.#patch(id, (current) => ({ ...current, status: 'cancelled', speed: 0 }));
    if (record) this.#log('cancel', record.remotePath);
  }

  #progress(payload: unknown): void {
    if (!isProgress(payload)) return;
    const record = this.#find(payload.id);
    if (!record) return;
    // A cancel sent before the back end had registered the transfer was dropped there: progress means it has now.
    if (this.#cancelAsked.has(record.id) && !this.#cancelRepeated.has(record.id)) {
      this.#cancelRepeated.add(record.id);
      const fs = this.#remote.fs();
      void fs.cancelTransfer(record.id).catch(() => {});
    }
    // A resumed run counts its speed from the bytes it found, not from zero.
    let base = this.#runBase.get(record.id);
    if (base === null) this.#runBase.set(record.id, (base = payload.transferred));
    const speed = transferSpeed(payload.transferred - (base ?? 0), Date.now() - record.startedAt);
    this.#patch(record.id, (current) => ({
      ...current,
      transferred: payload.transferred,
      total: payload.total,
      speed,
    }));
  }

  // ---- server-to-server copy ---------------------------------------------------------------------------------------

  async #runBridge(id: string, fromConnection: string, fromPath: string, toPath: string): Promise<boolean> {
    const toConnection = this.#remote.connectionId();
    try {
      if (toConnection === null) throw NO_CONNECTION;
      const bytes = Number(
        await this.#remote.fs().serverTransfer({
          fromConnection,
          fromPath,
          toConnection,
          toPath,
          transferId: id,
        }),
      );
      this.#patch(id, (record) => ({ ...record, status: 'done', transferred: bytes || 0 }));
      this.#log('upload', toPath, `${bytes || 0} octets via le pont`);
      return true;
    } catch (error) {
      const text = textOf(error);
      if (text === CANCELLED_MARKER) {
        this.#patch(id, (record) => ({ ...record, status: 'cancelled', speed: 0 }));
        this.#log('cancel', toPath);
      } else {
        this.#patch(id, (record) => ({ ...record, status: 'error', error: text, speed: 0 }));
        this.#log('error', toPath, text, false);
      }
      return false;
    } finally {
      this.#abandoned.delete(id);
      this.#cancelAsked.delete(id);
      this.#cancelRepeated.delete(id);
    }
  }

  // ---- digest check ------------------------------------------------------------------------------------------------

  async #verify(id: string, bytes: number, plan: RunPlan): Promise<void> {
    if (!this.#settings.verifyTransfers() || !plan.fs.can.checksum) return;
    const record = this.#find(id);
    if (!record) return;
    if (bytes > VERIFY_MAX_BYTES) {
      this.#patch(id, (current) => ({ ...current, verify: 'skipped', verifyDetail: this.#t('verify.tooLarge') }));
      return;
    }
    this.#patch(id, ({ verifyDetail: _detail, ...current }) => ({ ...current, verify: 'checking' }));
    let local: string;
    let remote: string;
    try {
      [local, remote] = await Promise.all([
        call('local_sha256', { path: record.localPath }),
        plan.fs.sha256(record.connectionId, record.remotePath),
      ]);
    } catch (error) {
      const detail = this.#i18n.errorText(error);
      this.#patch(id, (current) => ({ ...current, verify: 'error', verifyDetail: detail }));
      return;
    }
    if (local === remote) {
      this.#patch(id, (current) => ({ ...current, verify: 'ok' }));
      return;
    }
    this.#patch(id, (current) => ({ ...current, verify: 'mismatch' }));
    this.#log('error', record.remotePath, 'empreintes différentes après transfert', false);
    this.#toasts.error(this.#t('verify.mismatchToast', { name: record.name }), {
      detail: this.#t('verify.mismatchDetail'),
    });
  }

  // ---- finished downloads ------------------------------------------------------------------------------------------

  #noteDownload(record: TransferRecord): void {
    const path = record.remotePath;
    clearTimeout(this.#justDownloadedTimers.get(path));
    this.#justDownloaded.update((paths) => new Set([...paths, path]));
    this.#justDownloadedTimers.set(
      path,
      setTimeout(() => {
        this.#justDownloadedTimers.delete(path);
        this.#justDownloaded.update((paths) => new Set([...paths].filter((known) => known !== path)));
      }, JUST_DOWNLOADED_MS),
    );
    this.#finishedDownloads.push({ name: record.name, localPath: record.localPath });
  }

  /** Once no download waits or runs, one toast for the batch that finished, when it held two or more. */
  #announceDownloads(): void {
    if (this.transfers().some((record) => record.direction === 'download' && isUnderway(record))) return;
    const finished = this.#finishedDownloads;
    this.#finishedDownloads = [];
    if (finished.length < 2) return;
    const last = finished[finished.length - 1];
    this.#toasts.success(this.#t('downloadsDone', { count: finished.length }), {
      detail: folderOf(last.localPath),
      key: 'download-done',
      life: DOWNLOADS_DONE_TOAST_MS,
      action: {
        label: this.#t('reveal'),
        run: () => void revealPath(last.localPath).catch((error) => this.#toasts.error(this.#i18n.errorText(error))),
      },
    });
  }

  // ---- cancelling, leaving, resuming, clearing ---------------------------------------------------------------------

  /** A waiting transfer is taken out without any command; a running one is asked to stop. */
  cancel(id: string): void {
    if (this.#dropWaiting(id)) {
      const record = this.#patch(id, (current) => ({ ...current, status: 'cancelled' }));
      if (record?.direction === 'download') this.#announceDownloads();
      return;
    }
    if (this.#find(id)?.status !== 'active') return;
    this.#cancelAsked.add(id);
    const fs = this.#remote.fs();
    void fs.cancelTransfer(id).catch(() => {});
  }

  cancelAll(): void {
    for (const record of this.transfers().filter(isUnderway)) this.cancel(record.id);
  }

  #leaving(reason: LeaveReason): void {
    const text = this.#i18n.t(LEAVE_TEXT_KEYS[reason]);
    let total = 0;
    let interrupted = 0;
    for (const record of this.transfers()) {
      if (record.status === 'queued' && this.#dropWaiting(record.id)) {
        this.#patch(record.id, (current) => ({ ...current, status: 'cancelled', error: text }));
        total++;
      } else if (record.status === 'active') {
        this.#abandoned.add(record.id);
        this.#patch(record.id, (current) => ({ ...current, status: 'interrupted', error: text, speed: 0 }));
        total++;
        interrupted++;
      }
    }
    if (total === 0) return;
    this.#toasts.info(this.#t('left.title', { count: total }), {
      detail: interrupted > 0 ? this.#t('left.resumable', { count: interrupted }) : this.#t('left.noneStarted'),
      key: 'transfers-left',
    });
    this.#announceDownloads();
  }

  /** An interrupted upload or download whose server is the one this tab is connected to now. */
  canResume(record: TransferRecord): boolean {
    const current = this.#find(record.id) ?? record;
    if (current.direction === 'remote' || current.status !== 'interrupted') return false;
    const connectionId = this.#remote.connectionId();
    return connectionId !== null && serverKey(connectionId) === serverKey(current.connectionId);
  }

  /** Continues the partial file on the current connection, or starts over when the source changed since. */
  resume(record: TransferRecord): Promise<boolean> {
    if (!this.canResume(record)) return Promise.resolve(false);
    const connectionId = this.#remote.connectionId()!;
    const resumed = this.#patch(record.id, (current) => ({
      ...current,
      status: 'queued',
      error: null,
      speed: 0,
      connectionId,
    }));
    if (!resumed) return Promise.resolve(false);
    this.#log('resume', resumed.remotePath);
    const plan: RunPlan = { fs: this.#remote.fs(), resume: true };
    const id = record.id;
    // The interrupted run may still be ending: two runs on one partial file would write over each other.
    const ending = this.#runs.get(id);
    if (!ending) return this.withSlot(id, () => this.#run(id, plan));
    this.#waitingEnd.add(id);
    const ended = () => {
      if (!this.#waitingEnd.delete(id)) return false;
      // It may have completed after all.
      const now = this.#find(id);
      if (now?.status !== 'queued') return now?.status === 'done';
      return this.withSlot(id, () => this.#run(id, plan));
    };
    return ending.then(ended, ended);
  }

  /** Takes a waiting transfer out before it runs; false when it was not waiting. */
  #dropWaiting(id: string): boolean {
    return this.#waitingEnd.delete(id) || this.#slots.drop(id);
  }

  /** The local paths a download of this window waits for or writes to, whichever tab it belongs to. */
  downloadTargetsInUse(): ReadonlySet<string> {
    const queues = new Set([this, ...this.#tabs.sessions().map((tab) => tab.service(TransferQueue))]);
    return new Set(
      [...queues]
        .flatMap((queue) => queue?.transfers() ?? [])
        .filter((record) => record.direction === 'download' && isUnderway(record))
        .map((record) => record.localPath),
    );
  }

  /**
   * Keeps only what waits or runs. The partial files of failed and interrupted downloads go too, since they will
   * never be resumed; a partial another download of this window is writing right now is left alone.
   */
  clearFinished(): Promise<void> {
    const inUse = this.downloadTargetsInUse();
    const partials = new Set(
      this.transfers()
        .filter(
          (record) =>
            record.direction === 'download' &&
            (record.status === 'interrupted' || record.status === 'error') &&
            !inUse.has(record.localPath),
        )
        .map((record) => `${record.localPath}${PARTIAL_SUFFIX}`),
    );
    this.#change(this.transfers().filter(isUnderway));
    return Promise.all([...partials].map((path) => call('local_remove', { path, isDir: false }).catch(() => {}))).then(
      () => {},
    );
  }

  // ---- the list and its storage ------------------------------------------------------------------------------------

  #find(id: string): TransferRecord | undefined {
    return this.transfers().find((record) => record.id === id);
  }

  #add(record: TransferRecord): void {
    this.#change([record, ...this.transfers()]);
  }

  /** Replaces one record; the new record, or undefined when it is no longer listed. */
  #patch(id: string, change: (record: TransferRecord) => TransferRecord): TransferRecord | undefined {
    let changed: TransferRecord | undefined;
    const next = this.transfers().map((record) => (record.id === id ? (changed = change(record)) : record));
    if (changed) this.#change(next);
    return changed;
  }

  #change(next: readonly TransferRecord[]): void {
    this.#transfers.set(next);
    if (this.#destroyed) return;
    const now = Date.now();
    this.#firstUnsavedAt ??= now;
    if (this.#writeTimer !== null) clearTimeout(this.#writeTimer);
    const wait = Math.min(TRANSFERS_WRITE_DELAY_MS, this.#firstUnsavedAt + TRANSFERS_WRITE_MAX_WAIT_MS - now);
    this.#writeTimer = setTimeout(() => this.#flush(), Math.max(0, wait));
  }

  #flush(): void {
    if (this.#writeTimer === null) return;
    clearTimeout(this.#writeTimer);
    this.#writeTimer = null;
    this.#firstUnsavedAt = null;
    if (!this.#storeBlocked) this.#storage.write(this.#key, JSON.stringify(this.transfers()));
  }

  #load(): TransferRecord[] {
    const text = this.#storage.read(this.#key);
    const stored = parseStoredTransfers(text);
    if (stored.unreadable && text !== null) {
      // Kept aside rather than written over by the next change of the list.
      console.warn(`transferts : liste illisible gardée sous « ${this.#key}${CORRUPT_SUFFIX} »`);
      if (!this.#storage.write(`${this.#key}${CORRUPT_SUFFIX}`, text)) this.#storeBlocked = true;
    }
    return restoredAfterReload(stored.records);
  }

  // ---- helpers -----------------------------------------------------------------------------------------------------

  #t(key: string, params?: TextParams): string {
    return this.#i18n.t(`explorer.transfers.${key}`, params);
  }

  #log(kind: JournalKind, target: string, detail: string | null = null, ok = true): void {
    this.#journal.log(kind, 'remote', target, detail, ok, this.#session);
  }
}

// The client side of one tab's connection: which server and how, the listing of the current remote folder, the
// remote file operations with their read-only guard and journal lines, and the reactions to lost and idle-closed
// connections. The files themselves go through the connection's remote-file interface (`fs`, `can`), the refused
// writes through the privileged retry. One instance per tab, provided by the tab host.
import { DestroyRef, Injectable, computed, effect, inject, signal } from '@angular/core';
import { call, type SaveNotice } from '../core/commands';
import { onDirChanged } from '../core/cross-window';
import { ActivityJournal, type JournalKind } from '../core/journal/activity-journal';
import { listenWhileAlive } from '../core/owned-listen';
import { TAB_SESSION_ID } from '../core/session-scope';
import { ToastCenter } from '../core/toasts/toast-center';
import { asProtocol, makeAttemptId, serverKey, type ConnectRequest, type Protocol } from './connect-request';
import {
  DirectoryListing,
  parentOf,
  toListingEntry,
  type ListingEntry,
  type RawEntry,
  type StatResult,
} from './directory-listing';
import { isPermissionDenied } from './permission-denied';
import { PrivilegedRetry } from './privileged-retry';
import type { RemoteCapabilities, RemoteFs, SudoOp } from './remote-fs';
import { showSaveNotice } from './save-notice';
import { remoteFsFor } from './sftp-fs';
import { forgetSnapshot, readSnapshot, writeSnapshot, type SessionSnapshot } from './session-snapshot';

export type LeaveReason = 'lost' | 'idle' | 'disconnect';
export const SETTLE_DELAY_MS = 900;
export const NO_CONNECTION = 'Aucune connexion active';
export const READ_ONLY_REFUSAL = 'Serveur en lecture seule : action refusée.';

function parentDir(path: string): string {
  const cut = path.lastIndexOf('/');
  const parent = cut < 0 ? '' : path.slice(0, cut);
  return parent === '' ? '/' : parent;
}

interface WriteSpec {
  label: string;
  path: string;
  kind: JournalKind;
  detail: string | null;
  sudo: { op: SudoOp; path: string; path2: string | null } | null;
  journalFailure?: boolean;
  journalSuccess?: boolean;
}

/** A connection being made: where to, and whether the back end can be asked to stop it. No secret is kept. */
export interface ConnectAttempt {
  readonly protocol: Protocol;
  readonly host: string;
  readonly user: string;
  readonly profileId: string | null;
  readonly cancellable: boolean;
}

@Injectable()
export class RemoteSession extends DirectoryListing {
  readonly sessionId: string = inject(TAB_SESSION_ID) ?? 's1';
  readonly #journal = inject(ActivityJournal);
  readonly #toasts = inject(ToastCenter);

  readonly #connectionId = signal<string | null>(null);
  readonly #protocol = signal<Protocol>('sftp');
  readonly #environment = signal<string | null>(null);
  readonly #protection = signal<string | null>(null);
  readonly #host = signal('');
  readonly #profileId = signal<string | null>(null);
  readonly #connectedAt = signal(0);
  readonly #settled = signal(false);
  readonly #pendingKey = signal<string | null>(null);
  readonly #attemptId = signal<string | null>(null);
  readonly #attempt = signal<ConnectAttempt | null>(null);
  readonly #restoring = signal(false);

  readonly connectionId = this.#connectionId.asReadonly();
  readonly protocol = this.#protocol.asReadonly();
  readonly environment = this.#environment.asReadonly();
  readonly protection = this.#protection.asReadonly();
  readonly host = this.#host.asReadonly();
  readonly profileId = this.#profileId.asReadonly();
  readonly connectedAt = this.#connectedAt.asReadonly();
  readonly settled = this.#settled.asReadonly();
  readonly pendingKey = this.#pendingKey.asReadonly();
  readonly attemptId = this.#attemptId.asReadonly();
  /** The connection being made, whoever started it; null between attempts. */
  readonly attempt = this.#attempt.asReadonly();
  /** True while a snapshot from before a reload is being checked against the back end. */
  readonly restoring = this.#restoring.asReadonly();

  #leaveHandlers: ((reason: LeaveReason) => void)[] = [];
  #settleTimer: ReturnType<typeof setTimeout> | null = null;
  #snapshot: Omit<SessionSnapshot, 'path'> | null = null;
  /** The server and folder a connection closed by the back end left, to come back to on reconnecting. */
  #leftFolder: { server: string; path: string } | null = null;

  /** The connection's files, as its protocol serves them. */
  readonly fs = computed<RemoteFs>(() => remoteFsFor(this.#protocol()));
  readonly #privileged = new PrivilegedRetry({
    fs: () => this.fs(),
    withConnection: (call) => this.withConnection(call),
    journal: (kind, path, detail) => this.#journal.log(kind, 'remote', path, detail, true, this.sessionId),
  });

  /** What the connection can do beyond plain file operations. */
  get can(): RemoteCapabilities {
    return this.fs().can;
  }

  constructor() {
    super();
    const destroyRef = inject(DestroyRef);
    destroyRef.onDestroy(() => {
      if (this.#settleTimer) clearTimeout(this.#settleTimer);
    });
    listenWhileAlive<unknown>('connection:lost', ({ payload }) => this.#closedByBackEnd(payload, 'lost'), destroyRef);
    listenWhileAlive<unknown>(
      'connection:idle-closed',
      ({ payload }) => this.#closedByBackEnd(payload, 'idle'),
      destroyRef,
    );
    this.#listenDirChanges(destroyRef);
    // The snapshot follows the folder shown while connected.
    effect(() => {
      const path = this.currentPath();
      const id = this.connectionId();
      if (id !== null && this.#snapshot?.id === id) writeSnapshot(this.sessionId, { ...this.#snapshot, path });
    });
    void this.#reattach();
  }

  // ---- connection flow ---------------------------------------------------------------------------------------------

  async connect(request: ConnectRequest, acceptedKey: string | null = null): Promise<void> {
    this.#pendingKey.set(null);
    const protocol = asProtocol(request.protocol);
    const attemptId = makeAttemptId();
    this.#attemptId.set(attemptId);
    // Only an SFTP attempt carries its id to the back end, so only it can be cancelled.
    this.#attempt.set({
      protocol,
      host: request.host,
      user: request.user,
      profileId: request.profileId ?? null,
      cancellable: remoteFsFor(protocol).can.cancelConnect,
    });

    const connectionId = await this.run(() => remoteFsFor(protocol).connect({ request, attemptId, acceptedKey }));
    this.#attemptId.set(null);
    this.#attempt.set(null);

    const error = this.error();
    if (error === 'VELMAR_CANCELLED') {
      this.clearError();
      return;
    }
    if (connectionId === undefined || typeof connectionId !== 'string') {
      if (error?.startsWith('VELMAR_UNKNOWN_KEY:')) {
        this.#pendingKey.set(error.slice('VELMAR_UNKNOWN_KEY:'.length));
        this.clearError();
      }
      return;
    }

    this.clearSeen();
    const now = Date.now();
    this.#protocol.set(protocol);
    this.#profileId.set(request.profileId ?? null);
    this.#snapshot = {
      id: connectionId,
      protocol,
      host: request.host,
      environment: request.environment ?? null,
      protection: request.protection ?? null,
      profileId: request.profileId ?? null,
      connectedAt: now,
    };
    writeSnapshot(this.sessionId, { ...this.#snapshot, path: '/' });
    this.#environment.set(request.environment ?? null);
    this.#protection.set(request.protection ?? null);
    this.#host.set(request.host);
    this.#connectionId.set(connectionId);
    this.#journal.log('connect', 'remote', connectionId, null, true, this.sessionId);
    this.#connectedAt.set(now);
    this.#settleLater(connectionId);
    await this.#land(request, protocol, connectionId);
  }

  async cancelConnect(): Promise<void> {
    const attemptId = this.#attemptId();
    if (attemptId === null) return;
    await call('connect_cancel', { attemptId }).catch(() => {});
  }

  clearPendingKey(): void {
    this.#pendingKey.set(null);
  }

  reportError(text: string): void {
    this.errorState.set(text);
  }

  async #land(request: ConnectRequest, protocol: Protocol, connectionId: string): Promise<void> {
    // Back on the server a lost connection left: the folder the user was in, or its nearest parent still there.
    const left = this.#leftFolder;
    this.#leftFolder = null;
    if (left !== null && left.server === serverKey(connectionId)) {
      for (let path = left.path; path !== '/'; path = parentOf(path)) {
        if (await this.listDir(path, { history: false })) return;
        this.clearError();
      }
    }
    const anchor = request.anchor?.trim();
    if (anchor && (await this.listDir(anchor, { history: false }))) return;
    this.clearError();
    const tried = new Set<string>();
    if (protocol === 'sftp') {
      tried.add(`/home/${request.user}`);
      if (await this.listDir(`/home/${request.user}`, { history: false })) return;
      this.clearError();
    }
    // An account whose home lies elsewhere (root, a service) lands where the server itself puts it.
    const home: unknown = await remoteFsFor(protocol)
      .homeDir(connectionId)
      .catch(() => null);
    if (typeof home === 'string' && home.startsWith('/') && home !== '/' && !tried.has(home)) {
      if (await this.listDir(home, { history: false })) return;
      this.clearError();
    }
    await this.listDir('/', { history: false });
  }

  #settleLater(connectionId: string): void {
    if (this.#settleTimer) clearTimeout(this.#settleTimer);
    this.#settleTimer = setTimeout(() => {
      this.#settleTimer = null;
      if (this.connectionId() === connectionId) this.#settled.set(true);
    }, SETTLE_DELAY_MS);
  }

  async #reattach(): Promise<void> {
    const snapshot = readSnapshot(this.sessionId);
    if (!snapshot) return;
    // A stored protocol this page does not know is no connection to take up.
    const protocol = asProtocol(snapshot.protocol);
    if (protocol !== snapshot.protocol || !remoteFsFor(protocol).can.reattach) return;
    this.#restoring.set(true);
    try {
      await this.#reattachTo(snapshot, protocol);
    } finally {
      this.#restoring.set(false);
    }
  }

  async #reattachTo(snapshot: SessionSnapshot, protocol: Protocol): Promise<void> {
    let active: unknown = [];
    try {
      active = await remoteFsFor(protocol).activeConnections();
    } catch {
      active = [];
    }
    if (!Array.isArray(active) || !active.includes(snapshot.id)) {
      forgetSnapshot(this.sessionId);
      return;
    }
    if (this.connectionId() !== null) return;
    const { path, ...kept } = snapshot;
    this.#snapshot = kept;
    this.#protocol.set(protocol);
    this.#host.set(snapshot.host);
    this.#environment.set(snapshot.environment);
    this.#protection.set(snapshot.protection);
    this.#profileId.set(snapshot.profileId);
    this.#connectedAt.set(snapshot.connectedAt);
    this.#connectionId.set(snapshot.id);
    this.#settled.set(true);
    await this.listDir(path, { history: false });
  }

  // ---- leaving -----------------------------------------------------------------------------------------------------

  onLeaving(handler: (reason: LeaveReason) => void): () => void {
    this.#leaveHandlers.push(handler);
    return () => {
      this.#leaveHandlers = this.#leaveHandlers.filter((known) => known !== handler);
    };
  }

  announceLeaving(reason: LeaveReason): void {
    for (const handler of [...this.#leaveHandlers]) {
      try {
        handler(reason);
      } catch (error) {
        console.error('départ de session : un gestionnaire a échoué', error);
      }
    }
  }

  async disconnect(): Promise<void> {
    const connectionId = this.connectionId();
    if (connectionId === null) return;
    this.announceLeaving('disconnect');
    await this.run(() => this.fs().disconnect(connectionId));
    forgetSnapshot(this.sessionId);
    this.#journal.log('disconnect', 'remote', connectionId, null, true, this.sessionId);
    this.#snapshot = null;
    this.#connectionId.set(null);
    this.#protocol.set('sftp');
    this.#host.set('');
    this.#environment.set(null);
    this.#protection.set(null);
    this.#profileId.set(null);
    this.#connectedAt.set(0);
    this.#settled.set(false);
    this.resetListing();
    this.clearError();
  }

  #closedByBackEnd(payload: unknown, reason: 'lost' | 'idle'): void {
    const connectionId = this.connectionId();
    if (typeof payload !== 'string' || connectionId === null || payload !== connectionId) return;
    this.announceLeaving(reason);
    this.#leftFolder = { server: serverKey(connectionId), path: this.currentPath() };
    this.#connectionId.set(null);
    this.#settled.set(false);
    this.resetListing();
    forgetSnapshot(this.sessionId);
    this.#snapshot = null;
    this.errorState.set(this.i18n.t(reason === 'lost' ? 'connection.lost' : 'connection.idleClosed'));
    if (reason === 'lost')
      this.#journal.log('disconnect', 'remote', payload, 'connexion perdue', false, this.sessionId);
    else this.#journal.log('disconnect', 'remote', payload, 'inactivité', true, this.sessionId);
  }

  #listenDirChanges(destroyRef: DestroyRef): void {
    let stop: (() => void) | null = null;
    let destroyed = false;
    destroyRef.onDestroy(() => {
      destroyed = true;
      stop?.();
    });
    onDirChanged(this.sessionId, (notice) => {
      const connectionId = this.connectionId();
      if (connectionId === null || serverKey(connectionId) !== notice.server) return;
      if (this.currentPath() === notice.dir) void this.refresh();
    }).then(
      (unlisten) => (destroyed ? unlisten() : (stop = unlisten)),
      () => {},
    );
  }

  // ---- guards ------------------------------------------------------------------------------------------------------

  async withConnection<T>(call: (connectionId: string) => Promise<T>): Promise<T> {
    const connectionId = this.connectionId();
    if (connectionId === null) throw NO_CONNECTION;
    try {
      return await call(connectionId);
    } catch (error) {
      void this.probeAfterFailure(connectionId);
      throw error;
    }
  }

  async probeAfterFailure(connectionId: string | null = this.connectionId()): Promise<void> {
    if (connectionId === null || connectionId !== this.connectionId()) return;
    await this.fs()
      .probe(connectionId)
      .catch(() => {});
  }

  guardWritable(label: string, path: string): void {
    if (this.protection() !== 'readonly') return;
    this.#journal.log('error', 'remote', path, `${label} : lecture seule`, false, this.sessionId);
    throw READ_ONLY_REFUSAL;
  }

  refreshIfCurrent(path: string): Promise<boolean> | undefined {
    return parentDir(path) === this.currentPath() ? this.refresh() : undefined;
  }

  // ---- the listing model's operations ------------------------------------------------------------------------------

  protected async fetchEntries(path: string): Promise<ListingEntry[]> {
    const raw = await this.withConnection((connectionId) => this.fs().list(connectionId, path));
    return (raw ?? []).map(toListingEntry);
  }

  protected makeDir(path: string): Promise<void> {
    return this.createDir(path);
  }

  protected makeFile(path: string): Promise<void> {
    return this.createFile(path);
  }

  protected removePath(path: string, isDir: boolean, escalate: boolean): Promise<void> {
    return this.removeEntry(path, isDir, escalate);
  }

  protected renamePath(from: string, to: string): Promise<void> {
    return this.renameEntry(from, to);
  }

  // ---- reads -------------------------------------------------------------------------------------------------------

  async stat(path: string): Promise<StatResult | undefined> {
    try {
      return await this.withConnection((connectionId) => this.fs().stat(connectionId, path));
    } catch {
      return undefined;
    }
  }

  async readText(path: string, maxBytes: number): Promise<string | undefined> {
    try {
      return await this.withConnection((connectionId) => this.fs().readText(connectionId, path, maxBytes));
    } catch {
      return undefined;
    }
  }

  /** Lists a folder without the busy flag, the error or a probe; a failure is an empty list. */
  async peekDir(path: string): Promise<{ name: string; isDir: boolean; size: number }[]> {
    const connectionId = this.connectionId();
    if (connectionId === null) return [];
    try {
      const raw = await this.fs().list(connectionId, path);
      return (raw ?? []).map((entry) => ({ name: entry.name, isDir: entry.is_dir, size: entry.size }));
    } catch {
      return [];
    }
  }

  async moduleList(path: string): Promise<ListingEntry[]> {
    return this.fetchEntries(path);
  }

  systemStats(): Promise<unknown> {
    if (!this.can.systemStats) return this.fs().systemStats('');
    return this.withConnection((connectionId) => this.fs().systemStats(connectionId));
  }

  diskUsage(path: string): Promise<unknown> {
    if (!this.can.diskUsage) return this.fs().diskUsage('', path);
    return this.withConnection((connectionId) => this.fs().diskUsage(connectionId, path));
  }

  // ---- writes ------------------------------------------------------------------------------------------------------

  createDir(path: string, escalate = true): Promise<void> {
    return this.#write(
      { label: 'mkdir', path, kind: 'mkdir', detail: null, sudo: escalate ? { op: 'mkdir', path, path2: null } : null },
      (connectionId) => this.fs().mkdir(connectionId, path),
    );
  }

  createFile(path: string, escalate = true): Promise<void> {
    return this.#write(
      {
        label: 'création de fichier',
        path,
        kind: 'mkdir',
        detail: 'fichier',
        sudo: escalate ? { op: 'touch', path, path2: null } : null,
      },
      (connectionId) => this.fs().createFile(connectionId, path),
      !this.can.createFile,
    );
  }

  removeEntry(path: string, isDir: boolean, escalate = true): Promise<void> {
    return this.#write(
      {
        label: 'suppression',
        path,
        kind: 'remove',
        detail: isDir ? 'récursif' : null,
        sudo: escalate ? { op: isDir ? 'rm_dir' : 'rm_file', path, path2: null } : null,
      },
      (connectionId) => this.fs().remove(connectionId, path, isDir),
    );
  }

  /** Removes a folder that is empty, never what it holds (the privileged retry removes whole trees: none here). */
  removeEmptyDir(path: string): Promise<void> {
    return this.#write({ label: 'suppression', path, kind: 'remove', detail: null, sudo: null }, (connectionId) =>
      this.fs().removeEmptyDir(connectionId, path),
    );
  }

  renameEntry(from: string, to: string, escalate = true): Promise<void> {
    return this.#write(
      {
        label: 'renommage',
        path: from,
        kind: 'rename',
        detail: `→ ${to}`,
        sudo: escalate ? { op: 'rename', path: from, path2: to } : null,
      },
      (connectionId) => this.fs().rename(connectionId, from, to),
    );
  }

  /** Puts an entry back from the trash where it was: journalled at its place with the caller's text, not as a rename. */
  restoreEntry(from: string, to: string, detail: string): Promise<void> {
    return this.#write({ label: 'renommage', path: to, kind: 'rename', detail, sudo: null }, (connectionId) =>
      this.fs().rename(connectionId, from, to),
    );
  }

  /** Removes an entry for good, journalled with the caller's text; `escalate` offers the privileged retry. */
  destroyEntry(path: string, isDir: boolean, detail: string, escalate: boolean): Promise<void> {
    return this.#write(
      {
        label: 'suppression',
        path,
        kind: 'remove',
        detail,
        sudo: escalate ? { op: isDir ? 'rm_dir' : 'rm_file', path, path2: null } : null,
      },
      (connectionId) => this.fs().remove(connectionId, path, isDir),
    );
  }

  moveTo(from: string, to: string): Promise<void> {
    return this.renameEntry(from, to);
  }

  chmod(path: string, mode: string, recursive: boolean): Promise<void> {
    return this.#write(
      {
        label: 'permissions',
        path,
        kind: 'rename',
        detail: `permissions ${mode}${recursive ? ' (récursif)' : ''}`,
        sudo: { op: recursive ? 'chmod_r' : 'chmod', path, path2: mode },
        journalFailure: false,
      },
      (connectionId) => this.fs().chmod(connectionId, path, mode, recursive),
    );
  }

  // Module requests act as the login user only: a module never gets to trigger a sudo prompt.
  async moduleMkdir(path: string): Promise<void> {
    await this.createDir(path, false);
    await this.refreshIfCurrent(path);
  }

  async moduleCreateFile(path: string): Promise<void> {
    await this.createFile(path, false);
    await this.refreshIfCurrent(path);
  }

  async moduleRemove(path: string, isDir: boolean): Promise<void> {
    await this.removeEntry(path, isDir, false);
    await this.refreshIfCurrent(path);
  }

  async moduleRename(from: string, to: string): Promise<void> {
    await this.renameEntry(from, to, false);
    await this.refreshIfCurrent(to);
  }

  async moduleWriteText(path: string, content: string): Promise<void> {
    this.guardWritable('écriture', path);
    // Refused before any connection check when the protocol cannot write files.
    if (!this.can.writeText) await this.fs().writeText('', path, content);
    let notice: SaveNotice | null;
    try {
      notice = await this.withConnection((connectionId) => this.fs().writeText(connectionId, path, content));
    } catch (error) {
      this.#journal.log('edit', 'remote', path, this.i18n.errorText(error), false, this.sessionId);
      throw error;
    }
    this.#journal.log('edit', 'remote', path, 'module', true, this.sessionId);
    showSaveNotice(this.#toasts, this.i18n, notice, path);
    await this.refreshIfCurrent(path);
  }

  async #write(spec: WriteSpec, send: (connectionId: string) => Promise<unknown>, unsupported = false): Promise<void> {
    this.guardWritable(spec.label, spec.path);
    // Refused before any connection check, in the remote-file interface's own words.
    if (unsupported) await send('');
    const attempt = async () => {
      await this.withConnection(send);
    };
    let escalated = false;
    try {
      if (spec.sudo) escalated = await this.escalateOnDenied(spec.sudo.op, spec.sudo.path, spec.sudo.path2, attempt);
      else await attempt();
    } catch (error) {
      if (spec.journalFailure !== false) {
        this.#journal.log(spec.kind, 'remote', spec.path, this.i18n.errorText(error), false, this.sessionId);
      }
      throw error;
    }
    // An escalated write has its one line from the privileged retry.
    if (spec.journalSuccess !== false && !escalated)
      this.#journal.log(spec.kind, 'remote', spec.path, spec.detail, true, this.sessionId);
  }

  // ---- privileged retry --------------------------------------------------------------------------------------------

  isPermissionDenied(error: unknown): boolean {
    return isPermissionDenied(error);
  }

  escalateOnDenied(op: SudoOp, path: string, path2: string | null, attempt: () => Promise<void>): Promise<boolean> {
    return this.#privileged.escalateOnDenied(op, path, path2, attempt);
  }

  override runBatch<T>(body: () => Promise<T>): Promise<T> {
    return this.#privileged.runBatch(body);
  }

  override batchRecovered(): ReadonlySet<string> {
    return this.#privileged.recovered();
  }
}

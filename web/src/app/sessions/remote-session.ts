// The client side of one tab's connection: which server and how, the listing of the current remote folder, every
// remote file operation with its protocol routing, read-only guard and privileged retry, and the reactions to lost
// and idle-closed connections. One instance per tab, provided by the tab host.
import { DestroyRef, Injectable, effect, inject, signal } from '@angular/core';
import { invoke } from '../core/bridge';
import { onDirChanged } from '../core/cross-window';
import { ActivityJournal, type JournalKind } from '../core/journal/activity-journal';
import { listenWhileAlive } from '../core/owned-listen';
import { TAB_SESSION_ID } from '../core/session-scope';
import { asProtocol, makeAttemptId, serverKey, type ConnectRequest, type Protocol } from './connect-request';
import {
  DirectoryListing,
  toListingEntry,
  type ListingEntry,
  type RawEntry,
  type StatResult,
} from './directory-listing';
import { isPermissionDenied } from './permission-denied';
import { forgetSnapshot, readSnapshot, writeSnapshot, type SessionSnapshot } from './session-snapshot';

export type LeaveReason = 'lost' | 'idle' | 'disconnect';
export type SudoOp = 'mkdir' | 'touch' | 'rm_dir' | 'rm_file' | 'rename' | 'chmod' | 'chmod_r';

export interface SudoTask {
  op: SudoOp;
  path: string;
  path2: string | null;
}

interface SudoResult {
  path: string;
  ok: boolean;
  error?: string | null;
}

export const SETTLE_DELAY_MS = 900;
export const NO_CONNECTION = 'Aucune connexion active';
export const READ_ONLY_REFUSAL = 'Serveur en lecture seule : action refusée.';
export const LOST_TEXT =
  'La connexion au serveur a été perdue : serveur arrêté, réseau coupé ou session fermée à distance.';
export const IDLE_TEXT = 'Session fermée pour inactivité.';
const SUDO_CANCELLED = 'VELMAR_SUDO_CANCELLED';

function textOf(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/** The journal kind of a privileged operation. */
export function journalKindOfSudo(op: SudoOp): JournalKind {
  if (op === 'mkdir' || op === 'touch') return 'mkdir';
  if (op === 'rename' || op === 'chmod' || op === 'chmod_r') return 'rename';
  return 'remove';
}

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
  sudo: SudoTask | null;
  journalFailure?: boolean;
  journalSuccess?: boolean;
}

@Injectable()
export class RemoteSession extends DirectoryListing {
  readonly sessionId: string = inject(TAB_SESSION_ID) ?? 's1';
  readonly #journal = inject(ActivityJournal);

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
  /** True while a snapshot from before a reload is being checked against the back end. */
  readonly restoring = this.#restoring.asReadonly();

  #leaveHandlers: ((reason: LeaveReason) => void)[] = [];
  #settleTimer: ReturnType<typeof setTimeout> | null = null;
  #snapshot: Omit<SessionSnapshot, 'path'> | null = null;

  // Privileged retry groups.
  #deferDepth = 0;
  #deferred: SudoTask[] = [];
  #recovered: ReadonlySet<string> = new Set();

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

    const connectionId = await this.run(() =>
      protocol === 'sftp'
        ? invoke<string>('sftp_connect', {
            host: request.host,
            port: request.port,
            user: request.user,
            password: request.password ?? null,
            keyPassphrase: request.keyPassphrase ?? null,
            keyPath: request.keyPath ?? null,
            acceptNewKey: acceptedKey,
            profileId: request.profileId ?? null,
            authMethod: request.authMethod ?? null,
            attemptId,
          })
        : invoke<string>('ftp_connect', {
            host: request.host,
            port: request.port,
            user: request.user,
            password: request.password ?? null,
            secure: protocol === 'ftps',
            profileId: request.profileId ?? null,
          }),
    );
    this.#attemptId.set(null);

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
    await this.#land(request, protocol);
  }

  async cancelConnect(): Promise<void> {
    const attemptId = this.#attemptId();
    if (attemptId === null) return;
    await invoke('connect_cancel', { attemptId }).catch(() => {});
  }

  clearPendingKey(): void {
    this.#pendingKey.set(null);
  }

  reportError(text: string): void {
    this.errorState.set(text);
  }

  async #land(request: ConnectRequest, protocol: Protocol): Promise<void> {
    const anchor = request.anchor?.trim();
    if (anchor && (await this.listDir(anchor, { history: false }))) return;
    this.clearError();
    if (protocol === 'sftp') {
      if (await this.listDir(`/home/${request.user}`, { history: false })) return;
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
    if (!snapshot || snapshot.protocol !== 'sftp') return;
    this.#restoring.set(true);
    try {
      await this.#reattachTo(snapshot);
    } finally {
      this.#restoring.set(false);
    }
  }

  async #reattachTo(snapshot: SessionSnapshot): Promise<void> {
    let active: unknown = [];
    try {
      active = await invoke<unknown>('sftp_active_connections');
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
    this.#protocol.set('sftp');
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
    await this.run(() => invoke(this.commandFor('disconnect'), { connectionId }));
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
    this.#connectionId.set(null);
    this.#settled.set(false);
    this.resetListing();
    forgetSnapshot(this.sessionId);
    this.#snapshot = null;
    this.errorState.set(reason === 'lost' ? LOST_TEXT : IDLE_TEXT);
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

  // ---- routing and guards ------------------------------------------------------------------------------------------

  commandFor(op: string): string {
    return this.protocol() === 'sftp' ? `sftp_${op}` : `ftp_${op}`;
  }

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
    if (connectionId === null || this.protocol() !== 'sftp' || connectionId !== this.connectionId()) return;
    await invoke('sftp_probe', { connectionId }).catch(() => {});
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
    const raw = await this.withConnection((connectionId) =>
      invoke<RawEntry[]>(this.commandFor('list_dir'), { connectionId, path }),
    );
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
      return await this.withConnection((connectionId) =>
        invoke<StatResult>(this.commandFor('stat'), { connectionId, path }),
      );
    } catch {
      return undefined;
    }
  }

  async readText(path: string, maxBytes: number): Promise<string | undefined> {
    try {
      return await this.withConnection((connectionId) =>
        invoke<string>(this.commandFor('read_text'), { connectionId, path, maxBytes }),
      );
    } catch {
      return undefined;
    }
  }

  /** Lists a folder without the busy flag, the error or a probe; a failure is an empty list. */
  async peekDir(path: string): Promise<{ name: string; isDir: boolean; size: number }[]> {
    const connectionId = this.connectionId();
    if (connectionId === null) return [];
    try {
      const raw = await invoke<RawEntry[]>(this.commandFor('list_dir'), { connectionId, path });
      return (raw ?? []).map((entry) => ({ name: entry.name, isDir: entry.is_dir, size: entry.size }));
    } catch {
      return [];
    }
  }

  async moduleList(path: string): Promise<ListingEntry[]> {
    return this.fetchEntries(path);
  }

  systemStats(): Promise<unknown> {
    if (this.protocol() !== 'sftp') return Promise.reject('Stats système disponibles en SFTP uniquement.');
    return this.withConnection((connectionId) => invoke('sftp_system_stats', { connectionId }));
  }

  diskUsage(path: string): Promise<unknown> {
    if (this.protocol() !== 'sftp') return Promise.reject('Analyse disque disponible en SFTP uniquement.');
    return this.withConnection((connectionId) => invoke('sftp_disk_usage', { connectionId, path }));
  }

  // ---- writes ------------------------------------------------------------------------------------------------------

  createDir(path: string, escalate = true): Promise<void> {
    return this.#write(
      { label: 'mkdir', path, kind: 'mkdir', detail: null, sudo: escalate ? { op: 'mkdir', path, path2: null } : null },
      (connectionId) => invoke(this.commandFor('mkdir'), { connectionId, path }),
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
      (connectionId) => invoke('sftp_create_file', { connectionId, path }),
      'Création de fichier disponible en SFTP uniquement.',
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
      (connectionId) =>
        isDir
          ? invoke(this.commandFor('remove_all'), { connectionId, path })
          : invoke(this.commandFor('remove'), { connectionId, path, isDir: false }),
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
      (connectionId) => invoke(this.commandFor('rename'), { connectionId, from, to }),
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
        detail: null,
        sudo: { op: recursive ? 'chmod_r' : 'chmod', path, path2: mode },
        journalFailure: false,
        journalSuccess: false,
      },
      (connectionId) => invoke('sftp_chmod', { connectionId, path, mode, recursive }),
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
    if (this.protocol() !== 'sftp') throw 'Écriture de fichier disponible en SFTP uniquement.';
    try {
      await this.withConnection((connectionId) => invoke('sftp_write_text', { connectionId, path, content }));
    } catch (error) {
      this.#journal.log('edit', 'remote', path, textOf(error), false, this.sessionId);
      throw error;
    }
    this.#journal.log('edit', 'remote', path, 'module', true, this.sessionId);
    await this.refreshIfCurrent(path);
  }

  async #write(spec: WriteSpec, send: (connectionId: string) => Promise<unknown>, sftpOnly?: string): Promise<void> {
    this.guardWritable(spec.label, spec.path);
    if (sftpOnly !== undefined && this.protocol() !== 'sftp') throw sftpOnly;
    const attempt = async () => {
      await this.withConnection(send);
    };
    try {
      if (spec.sudo) await this.escalateOnDenied(spec.sudo.op, spec.sudo.path, spec.sudo.path2, attempt);
      else await attempt();
    } catch (error) {
      if (spec.journalFailure !== false) {
        this.#journal.log(spec.kind, 'remote', spec.path, textOf(error), false, this.sessionId);
      }
      throw error;
    }
    if (spec.journalSuccess !== false)
      this.#journal.log(spec.kind, 'remote', spec.path, spec.detail, true, this.sessionId);
  }

  // ---- privileged retry --------------------------------------------------------------------------------------------

  isPermissionDenied(error: unknown): boolean {
    return isPermissionDenied(error);
  }

  async escalateOnDenied(op: SudoOp, path: string, path2: string | null, attempt: () => Promise<void>): Promise<void> {
    try {
      await attempt();
      return;
    } catch (first) {
      if (this.protocol() !== 'sftp' || !isPermissionDenied(first)) throw first;
      if (this.#deferDepth > 0) {
        this.#deferred.push({ op, path, path2 });
        throw first;
      }
      try {
        await this.withConnection((connectionId) =>
          invoke('sftp_sudo', { connectionId, op, path, path2: path2 ?? null }),
        );
      } catch (sudoError) {
        throw textOf(sudoError).includes(SUDO_CANCELLED) ? first : sudoError;
      }
      this.#journal.log(journalKindOfSudo(op), 'remote', path, 'sudo', true, this.sessionId);
    }
  }

  override async runBatch<T>(body: () => Promise<T>): Promise<T> {
    const outermost = this.#deferDepth === 0;
    if (outermost) {
      this.#deferred = [];
      this.#recovered = new Set();
    }
    this.#deferDepth++;
    let result: T;
    try {
      result = await body();
    } catch (error) {
      if (outermost) this.#deferred = [];
      throw error;
    } finally {
      this.#deferDepth--;
    }
    if (outermost) await this.#replay();
    return result;
  }

  override batchRecovered(): ReadonlySet<string> {
    return this.#recovered;
  }

  async #replay(): Promise<void> {
    const tasks = this.#deferred;
    this.#deferred = [];
    if (tasks.length === 0 || this.protocol() !== 'sftp') return;
    let results: SudoResult[];
    try {
      results = await this.withConnection((connectionId) =>
        invoke<SudoResult[]>('sftp_sudo_batch', { connectionId, tasks }),
      );
    } catch {
      return;
    }
    const recovered = new Set<string>();
    for (const result of results ?? []) {
      if (!result.ok) continue;
      recovered.add(result.path);
      const task = tasks.find((candidate) => candidate.path === result.path);
      if (task)
        this.#journal.log(journalKindOfSudo(task.op), 'remote', result.path, 'sudo (lot)', true, this.sessionId);
    }
    this.#recovered = recovered;
  }
}

// A write the server refused for lack of rights, retried as root: at once after the password prompt, or, inside a
// batch, collected and replayed together once the batch is over, so one prompt covers them all.
import type { JournalKind } from '../core/journal/activity-journal';
import { isPermissionDenied } from './permission-denied';
import type { RemoteFs, SudoOp, SudoResult, SudoTask } from './remote-fs';
import { textOf } from '../core/errors';

const SUDO_CANCELLED = 'VELMAR_SUDO_CANCELLED';

/** The journal kind of a privileged operation. */
export function journalKindOfSudo(op: SudoOp): JournalKind {
  if (op === 'mkdir' || op === 'touch') return 'mkdir';
  if (op === 'rename' || op === 'chmod' || op === 'chmod_r') return 'rename';
  return 'remove';
}

/** What the retry needs of its session. */
export interface PrivilegedSession {
  fs(): RemoteFs;
  withConnection<T>(call: (connectionId: string) => Promise<T>): Promise<T>;
  /** Notes a success in the activity journal. */
  journal(kind: JournalKind, path: string, detail: string): void;
}

export class PrivilegedRetry {
  #deferDepth = 0;
  #deferred: SudoTask[] = [];
  #recovered: ReadonlySet<string> = new Set();

  constructor(private readonly session: PrivilegedSession) {}

  /** True when the write went through sudo: its journal line, detail "sudo", is then already written. */
  async escalateOnDenied(
    op: SudoOp,
    path: string,
    path2: string | null,
    attempt: () => Promise<void>,
  ): Promise<boolean> {
    try {
      await attempt();
      return false;
    } catch (first) {
      if (!this.session.fs().can.sudo || !isPermissionDenied(first)) throw first;
      if (this.#deferDepth > 0) {
        this.#deferred.push({ op, path, path2 });
        throw first;
      }
      try {
        await this.session.withConnection((connectionId) =>
          this.session.fs().sudo(connectionId, { op, path, path2: path2 ?? null }),
        );
      } catch (sudoError) {
        throw textOf(sudoError).includes(SUDO_CANCELLED) ? first : sudoError;
      }
      this.session.journal(journalKindOfSudo(op), path, 'sudo');
      return true;
    }
  }

  async runBatch<T>(body: () => Promise<T>): Promise<T> {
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

  /** The paths the last batch's replay put right. */
  recovered(): ReadonlySet<string> {
    return this.#recovered;
  }

  async #replay(): Promise<void> {
    const tasks = this.#deferred;
    this.#deferred = [];
    if (tasks.length === 0 || !this.session.fs().can.sudo) return;
    let results: SudoResult[] | null;
    try {
      results = await this.session.withConnection((connectionId) => this.session.fs().sudoBatch(connectionId, tasks));
    } catch {
      return;
    }
    const recovered = new Set<string>();
    for (const result of results ?? []) {
      if (!result.ok) continue;
      recovered.add(result.path);
      const task = tasks.find((candidate) => candidate.path === result.path);
      if (task) this.session.journal(journalKindOfSudo(task.op), result.path, 'sudo (lot)');
    }
    this.#recovered = recovered;
  }
}

// One transfer as the queue keeps it, the panel shows it and local storage holds it.

export type TransferDirection = 'download' | 'upload' | 'remote';
export type TransferStatus = 'queued' | 'active' | 'done' | 'error' | 'cancelled' | 'interrupted';
export type VerifyState = 'checking' | 'ok' | 'mismatch' | 'skipped' | 'error';

export interface TransferRecord {
  /** Random UUID made by the page; also the back end's transfer id. */
  readonly id: string;
  readonly name: string;
  /** "remote": a server-to-server copy into this tab's server. */
  readonly direction: TransferDirection;
  readonly transferred: number;
  /** Announced by the progress events; 0 until known. */
  readonly total: number;
  readonly status: TransferStatus;
  /** Failure text or leave reason. */
  readonly error: string | null;
  /** The connection it runs on; for "remote" the source connection. */
  readonly connectionId: string;
  /** On that connection's server; for "remote" the source path. */
  readonly remotePath: string;
  /** On this computer; for "remote" the destination path on this tab's server. */
  readonly localPath: string;
  /** Milliseconds since the epoch: creation, then the start of the latest run. */
  readonly startedAt: number;
  /** Bytes per second; 0 until half a second has passed. */
  readonly speed: number;
  readonly route?: string;
  readonly verify?: VerifyState;
  readonly verifyDetail?: string;
  /** The source's size when the transfer last started from zero; a resume only continues while it is the same. */
  readonly sourceSize?: number;
  /** The source's modification time (seconds) at that moment. */
  readonly sourceMtime?: number;
}

export const DIRECTIONS: readonly TransferDirection[] = ['download', 'upload', 'remote'];
export const STATUSES: readonly TransferStatus[] = ['queued', 'active', 'done', 'error', 'cancelled', 'interrupted'];
export const VERIFY_STATES: readonly VerifyState[] = ['checking', 'ok', 'mismatch', 'skipped', 'error'];

/** Waiting for a slot or running. */
export function isUnderway(record: TransferRecord): boolean {
  return record.status === 'queued' || record.status === 'active';
}

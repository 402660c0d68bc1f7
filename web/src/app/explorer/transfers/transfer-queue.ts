// One tab's file transfers: downloads, uploads and server-to-server copies under a limited number of slots.
// (Skeleton: the public surface the file actions and views rely on; filled in by the transfer queue's own work.)
import { Injectable, computed, signal } from '@angular/core';

export type TransferDirection = 'download' | 'upload' | 'remote';
export type TransferStatus = 'queued' | 'active' | 'done' | 'error' | 'cancelled' | 'interrupted';
export type VerifyState = 'checking' | 'ok' | 'mismatch' | 'skipped' | 'error';

export interface TransferRecord {
  readonly id: string;
  readonly name: string;
  readonly direction: TransferDirection;
  readonly transferred: number;
  readonly total: number;
  readonly status: TransferStatus;
  readonly error: string | null;
  readonly connectionId: string;
  readonly remotePath: string;
  readonly localPath: string;
  readonly startedAt: number;
  readonly speed: number;
  readonly route?: string;
  readonly verify?: VerifyState;
  readonly verifyDetail?: string;
}

@Injectable()
export class TransferQueue {
  readonly #transfers = signal<readonly TransferRecord[]>([]);
  readonly #justDownloaded = signal<ReadonlySet<string>>(new Set());

  /** Newest first. */
  readonly transfers = this.#transfers.asReadonly();
  /** Remote paths downloaded in the last 2.5 s. */
  readonly justDownloaded = this.#justDownloaded.asReadonly();
  readonly activeCount = computed(
    () => this.transfers().filter((t) => t.status === 'queued' || t.status === 'active').length,
  );
  readonly runningCount = computed(() => this.transfers().filter((t) => t.status === 'active').length);
  readonly queuedCount = computed(() => this.transfers().filter((t) => t.status === 'queued').length);

  /** Resolves when the transfer ends: true on success. */
  download(remotePath: string, localPath: string, name: string): Promise<boolean> {
    void remotePath;
    void localPath;
    void name;
    return Promise.resolve(false);
  }

  /** Resolves when the transfer ends: true on success. */
  upload(localPath: string, remotePath: string, name: string): Promise<boolean> {
    void remotePath;
    void localPath;
    void name;
    return Promise.resolve(false);
  }
}

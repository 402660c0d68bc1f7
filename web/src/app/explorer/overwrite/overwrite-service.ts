// Asks what to do when a file about to be written already exists; the window's one overwrite dialog draws the
// request and answers it. One question at a time: a new one answers the pending one with "cancel".
import { Injectable, signal } from '@angular/core';
import type { StatResult } from '../../sessions/directory-listing';

export type OverwriteAnswer = 'overwrite' | 'overwrite-all' | 'skip-all' | 'keep-both' | 'cancel';

export interface DiffLine {
  readonly type: 'ctx' | 'del' | 'add';
  readonly text: string;
}

export interface OverwriteSides {
  readonly target: string;
  readonly source: string;
  readonly targetIcon: string;
  readonly sourceIcon: string;
}

export interface OverwriteRequest {
  readonly name: string;
  readonly sides?: OverwriteSides;
  readonly batch: boolean;
  readonly canKeepBoth?: boolean;
  /** The existing version (target) is newer than the incoming one. */
  readonly remoteNewer: boolean;
  /** The existing target. */
  readonly remote: StatResult;
  /** The incoming source. */
  readonly local: StatResult;
  /** The diff lines, or null when no diff is possible (see `previewDiff`). */
  readonly loadDiff?: () => Promise<DiffLine[] | null>;
}

@Injectable({ providedIn: 'root' })
export class OverwriteService {
  readonly #request = signal<OverwriteRequest | null>(null);
  #pending: ((answer: OverwriteAnswer) => void) | null = null;

  /** The request being asked, or null. */
  readonly current = this.#request.asReadonly();

  /** A new request first answers a pending one with "cancel". */
  request(request: OverwriteRequest): Promise<OverwriteAnswer> {
    this.settle('cancel');
    this.#request.set(request);
    return new Promise((resolve) => (this.#pending = resolve));
  }

  /** Answers the pending request, if any, and closes it. */
  settle(answer: OverwriteAnswer): void {
    const pending = this.#pending;
    this.#pending = null;
    this.#request.set(null);
    pending?.(answer);
  }
}

// Asks what to do when a file about to be written already exists; the window's one overwrite dialog draws the
// request and answers it. One question at a time: later ones wait their turn, in the order they were asked, so no
// question is dropped (a dropped one would skip its file without the user having said so).
import { Injectable, signal } from '@angular/core';
import type { DiffLine } from '../../core/diff/line-diff';
import type { StatResult } from '../../sessions/directory-listing';

export type OverwriteAnswer = 'overwrite' | 'overwrite-all' | 'skip-all' | 'keep-both' | 'cancel';

export type { DiffLine };

export interface OverwriteSides {
  readonly target: string;
  readonly source: string;
  readonly targetIcon: string;
  readonly sourceIcon: string;
  /** The heads of the side-by-side diff, when they are not the upload's. */
  readonly targetColumn?: string;
  readonly sourceColumn?: string;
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

interface Asked {
  readonly request: OverwriteRequest;
  readonly resolve: (answer: OverwriteAnswer) => void;
}

@Injectable({ providedIn: 'root' })
export class OverwriteService {
  readonly #request = signal<OverwriteRequest | null>(null);
  #asked: Asked[] = [];

  /** The request being asked, or null. */
  readonly current = this.#request.asReadonly();

  /** Shown at once when nothing else is asked, otherwise after the requests before it. */
  request(request: OverwriteRequest): Promise<OverwriteAnswer> {
    return new Promise((resolve) => {
      this.#asked.push({ request, resolve });
      if (this.#asked.length === 1) this.#request.set(request);
    });
  }

  /** Answers the request being asked, if any, and shows the next one. */
  settle(answer: OverwriteAnswer): void {
    const answered = this.#asked.shift();
    this.#request.set(this.#asked[0]?.request ?? null);
    answered?.resolve(answer);
  }
}

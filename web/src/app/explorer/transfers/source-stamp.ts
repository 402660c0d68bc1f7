// What a transfer's source looked like when it started from zero: a resume only continues a partial file while the
// source still has that size and modification time, since the partial holds the bytes of that version.
import type { StatResult } from '../../sessions/directory-listing';

export interface SourceStamp {
  readonly size: number;
  /** Seconds since the epoch. */
  readonly mtime: number;
}

/** The stamp of a file; null for a missing file, a folder, or a file whose time is unknown (the back end's 0). */
export function stampOf(stat: StatResult | null | undefined): SourceStamp | null {
  if (!stat || !stat.exists || stat.isDir) return null;
  const { size, mtime } = stat;
  if (typeof size !== 'number' || typeof mtime !== 'number' || !Number.isFinite(size) || !mtime) return null;
  return { size, mtime };
}

export type SourceVerdict = 'same' | 'changed' | 'unknown';

/** "unknown" when either stamp is missing: nothing proves the partial still matches the source. */
export function compareSource(recorded: Partial<SourceStamp>, now: SourceStamp | null): SourceVerdict {
  if (now === null || recorded.size === undefined || recorded.mtime === undefined) return 'unknown';
  return recorded.size === now.size && recorded.mtime === now.mtime ? 'same' : 'changed';
}

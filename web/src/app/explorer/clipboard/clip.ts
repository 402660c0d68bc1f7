// The clip the back end keeps for every window, and what a drag from another window carries.

export type ClipMode = 'copy' | 'cut';

export interface ClipEntry {
  readonly name: string;
  readonly isDir: boolean;
}

export interface Clip {
  readonly mode: ClipMode;
  /** The source connection id, or "disk://local". */
  readonly connectionId: string;
  readonly host: string;
  readonly fromDir: string;
  readonly entries: readonly ClipEntry[];
}

/** A drag of remote entries from another window or tab. */
export interface DropPayload {
  readonly connectionId: string;
  readonly host: string;
  readonly fromDir: string;
  readonly copy: boolean;
  readonly entries: readonly ClipEntry[];
}

function isClipEntry(value: unknown): value is ClipEntry {
  if (typeof value !== 'object' || value === null) return false;
  const entry = value as Record<string, unknown>;
  return typeof entry['name'] === 'string' && typeof entry['isDir'] === 'boolean';
}

/** The back end stores the mode as given: anything but a well-formed copy or cut counts as no clip. */
export function isClip(value: unknown): value is Clip {
  if (typeof value !== 'object' || value === null) return false;
  const clip = value as Record<string, unknown>;
  return (
    (clip['mode'] === 'copy' || clip['mode'] === 'cut') &&
    typeof clip['connectionId'] === 'string' &&
    typeof clip['host'] === 'string' &&
    typeof clip['fromDir'] === 'string' &&
    Array.isArray(clip['entries']) &&
    clip['entries'].every(isClipEntry)
  );
}

/** The same content, whichever object carries it (every mirror re-reads its own copy). */
export function sameClip(a: Clip | null, b: Clip | null): boolean {
  return a !== null && b !== null && JSON.stringify(a) === JSON.stringify(b);
}

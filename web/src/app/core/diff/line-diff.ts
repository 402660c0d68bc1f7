// A line-by-line comparison of two texts: the longest common subsequence, walked from the start.

/** One line of a diff: unchanged, removed from the old text, or added in the new. */
export interface DiffLine {
  readonly type: 'ctx' | 'del' | 'add';
  readonly text: string;
}

/** Beyond this many lines on either side the table would grow too large to build on the page's thread. */
export const MAX_DIFF_LINES = 2000;

/** What a diff loader reads of each side, at most. */
export const DIFF_READ_LIMIT = 262_144;

/** The lines of old and new as "ctx", "del" and "add"; null when either text has more than 2,000 lines. */
export function lineDiff(oldText: string, newText: string): DiffLine[] | null {
  // A final newline gives a last empty line, so an added or dropped one shows.
  const a = oldText.split('\n');
  const b = newText.split('\n');
  if (a.length > MAX_DIFF_LINES || b.length > MAX_DIFF_LINES) return null;

  const width = b.length + 1;
  const common = new Int32Array((a.length + 1) * width);
  for (let i = a.length - 1; i >= 0; i--) {
    for (let j = b.length - 1; j >= 0; j--) {
      common[i * width + j] =
        a[i] === b[j]
          ? 1 + common[(i + 1) * width + j + 1]
          : Math.max(common[(i + 1) * width + j], common[i * width + j + 1]);
    }
  }

  const lines: DiffLine[] = [];
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length) {
    if (a[i] === b[j]) {
      lines.push({ type: 'ctx', text: a[i] });
      i++;
      j++;
    } else if (common[(i + 1) * width + j] >= common[i * width + j + 1]) {
      // On a tie the deletion comes first.
      lines.push({ type: 'del', text: a[i++] });
    } else {
      lines.push({ type: 'add', text: b[j++] });
    }
  }
  while (i < a.length) lines.push({ type: 'del', text: a[i++] });
  while (j < b.length) lines.push({ type: 'add', text: b[j++] });
  return lines;
}

/**
 * The diff a loader hands to the overwrite dialog from the two texts it read (null for a side it could not read):
 * nothing when a side is missing or binary (holds a NUL character), or too long.
 */
export function previewDiff(oldText: string | null, newText: string | null): DiffLine[] | null {
  if (oldText === null || newText === null) return null;
  if (oldText.includes('\0') || newText.includes('\0')) return null;
  return lineDiff(oldText, newText);
}

// A diff as two columns: unchanged lines face each other, and each run of removals faces the additions after it.
import type { DiffLine } from './line-diff';

export interface NumberedLine {
  /** Counted from 1 on its own side. */
  readonly num: number;
  readonly text: string;
}

export interface SideBySideRow {
  readonly left: NumberedLine | null;
  readonly right: NumberedLine | null;
  readonly changed: boolean;
}

export interface DiffCounts {
  readonly added: number;
  readonly removed: number;
}

export function sideBySide(lines: readonly DiffLine[]): SideBySideRow[] {
  const rows: SideBySideRow[] = [];
  let leftNum = 0;
  let rightNum = 0;
  let removed: NumberedLine[] = [];
  let added: NumberedLine[] = [];
  const flush = () => {
    for (let k = 0; k < Math.max(removed.length, added.length); k++) {
      rows.push({ left: removed[k] ?? null, right: added[k] ?? null, changed: true });
    }
    removed = [];
    added = [];
  };
  for (const line of lines) {
    if (line.type === 'ctx') {
      flush();
      leftNum++;
      rightNum++;
      rows.push({ left: { num: leftNum, text: line.text }, right: { num: rightNum, text: line.text }, changed: false });
    } else if (line.type === 'del') {
      removed.push({ num: ++leftNum, text: line.text });
    } else {
      added.push({ num: ++rightNum, text: line.text });
    }
  }
  flush();
  return rows;
}

export function diffCounts(lines: readonly DiffLine[]): DiffCounts {
  let added = 0;
  let removed = 0;
  for (const line of lines) {
    if (line.type === 'add') added++;
    else if (line.type === 'del') removed++;
  }
  return { added, removed };
}

// What the Runs panel shows of the history: the rows a filter keeps, which follow an edit of their script, and how
// far back the passes go.
import type { HistoryRow } from './card-trace';

export interface HistoryFilter {
  text: string;
  onlyFailed: boolean;
}

/** The rows whose name holds the text (any case), only failed ones when asked. */
export function filterHistory(rows: readonly HistoryRow[], filter: HistoryFilter): HistoryRow[] {
  const text = filter.text.trim().toLowerCase();
  return rows.filter(
    (row) => (!filter.onlyFailed || row.state === 'failed') && (text === '' || row.name.toLowerCase().includes(text)),
  );
}

/**
 * The start of the oldest automatic pass, or null without one: older passes were trimmed from the logs with the
 * lines that held them, so the history cannot reach further.
 */
export function historyFloor(rows: readonly HistoryRow[]): number | null {
  let floor: number | null = null;
  for (const row of rows) if (row.auto && (floor === null || row.at < floor)) floor = row.at;
  return floor;
}

/**
 * The ids of the rows (newest first) whose script was modified since the next older row of the same script: both
 * carry a modification time and the two differ.
 */
export function editedRows(rows: readonly HistoryRow[]): Set<string> {
  const edited = new Set<string>();
  const older = new Map<string, HistoryRow>();
  for (let index = rows.length - 1; index >= 0; index--) {
    const row = rows[index];
    const before = older.get(row.scriptPath);
    if (row.scriptMtime !== undefined && before?.scriptMtime !== undefined && before.scriptMtime !== row.scriptMtime)
      edited.add(row.id);
    older.set(row.scriptPath, row);
  }
  return edited;
}

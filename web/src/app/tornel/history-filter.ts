// What the Runs panel shows of the history: the rows a filter keeps, and how far back the passes go.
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

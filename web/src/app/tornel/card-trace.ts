// A card's trace: its last finished runs as bars, whether it is failing, and a short note.
import { SKIP_CODE } from './crontab-model';

export type RowState = 'ok' | 'failed' | 'cancelled';

export interface HistoryRow {
  id: string;
  scriptPath: string;
  name: string;
  at: number;
  duration: string;
  state: RowState;
  code: number | null;
  auto: boolean;
  rehearsal: boolean;
  /** The script file's modification time just before a hand run; passes have none. */
  scriptMtime?: number;
}

export function stateOfCode(code: number, cancelled = false): RowState {
  if (cancelled || code === SKIP_CODE) return 'cancelled';
  return code === 0 ? 'ok' : 'failed';
}

export const TRACE_BARS = 8;

export interface CardTrace {
  /** Oldest first; true for a run that went well, null for an empty slot. */
  bars: (boolean | null)[];
  failing: boolean;
  /** The note's key under `tornel.card` and its values; none without a row. */
  note: { key: string; params?: Record<string, string | number> } | null;
}

/** From the script's history rows, newest first. */
export function cardTrace(rows: readonly HistoryRow[]): CardTrace {
  const failing = rows[0]?.state === 'failed';
  const finished = rows.filter((row) => row.state === 'ok' || row.state === 'failed');
  if (finished.length < 2) {
    return { bars: [], failing, note: { key: finished.length === 0 ? 'neverRan' : 'ranOnce' } };
  }
  const newest = finished.slice(0, TRACE_BARS).reverse();
  const bars = [...Array<null>(TRACE_BARS - newest.length).fill(null), ...newest.map((row) => row.state === 'ok')];
  let streak = 0;
  while (streak < finished.length && (finished[streak].state === 'failed') === failing) streak++;
  if (failing)
    return { bars, failing, note: streak > 1 ? { key: 'failStreak', params: { n: streak } } : { key: 'failedOnce' } };
  return { bars, failing, note: rows[0] ? { key: 'lastOk', params: { when: rows[0].duration } } : null };
}

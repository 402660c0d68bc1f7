// The run records a managed line appends to its log, and the failure streaks read from them.
import { SKIP_CODE } from './crontab-model';

export interface RunRecord {
  at: number;
  code: number;
  dur?: number;
  text: string;
}

export interface Pass {
  id: string;
  sessionId: string;
  scriptPath: string;
  name: string;
  at: number;
  code: number;
  dur?: number;
  text: string;
}

const RECORD = /^\[tornel\] (\d+) code=(\d+)(?: dur=(\d+))?$/;

/** The records of a log; lines after the last record belong to a run still writing and are dropped. */
export function parseRunRecords(log: string): RunRecord[] {
  const records: RunRecord[] = [];
  let collected: string[] = [];
  for (const line of log.split('\n')) {
    const match = RECORD.exec(line.trim());
    if (!match) {
      collected.push(line);
      continue;
    }
    const record: RunRecord = { at: Number(match[1]) * 1000, code: Number(match[2]), text: collected.join('\n') };
    if (match[3] !== undefined) record.dur = Number(match[3]);
    records.push(record);
    collected = [];
  }
  return records;
}

/** Failed runs since the last success; runs the lock skipped neither break nor extend it. */
export function failureStreak(records: readonly RunRecord[]): number {
  let streak = 0;
  for (let i = records.length - 1; i >= 0; i--) {
    const code = records[i].code;
    if (code === SKIP_CODE) continue;
    if (code === 0) break;
    streak += 1;
  }
  return streak;
}

export const isAlertStreak = (count: number): boolean => [1, 3, 10, 50].includes(count);

export const passStart = (pass: { at: number; dur?: number }): number =>
  pass.dur === undefined ? pass.at : pass.at - pass.dur * 1000;

/** The last line of a run's output worth showing in an alert, or null when it printed nothing. */
export function lastOutputLine(text: string): string | null {
  const lines = text.replaceAll('\r', '').split('\n');
  for (let i = lines.length - 1; i >= 0; i--) {
    if (lines[i].trim() !== '') return lines[i];
  }
  return null;
}

// Where a tab's transfer list lives in local storage and how it comes back after a reload of the window.
import { windowScopedKey } from '../../core/window';
import { DIRECTIONS, STATUSES, VERIFY_STATES, type TransferRecord } from './transfer-record';

export const TRANSFERS_KEY = 'velmar:transfers';
/** A stored list that could not be read is copied under its key + this, before the queue writes over it. */
export const CORRUPT_SUFFIX = '.corrupt';
export const TRANSFERS_WRITE_DELAY_MS = 300;
/** A stream of progress events must not put the write off for ever. */
export const TRANSFERS_WRITE_MAX_WAIT_MS = 1500;

/** "velmar:transfers", + "::" + label outside "main", + "#" + tab id for tabs other than "s1". */
export function transfersKey(sessionId: string): string {
  const key = windowScopedKey(TRANSFERS_KEY);
  return sessionId === 's1' ? key : `${key}#${sessionId}`;
}

export interface StoredTransfers {
  readonly records: TransferRecord[];
  /** Something in the stored text could not be read (the whole text, or some of its records). */
  readonly unreadable: boolean;
}

const isText = (value: unknown): value is string => typeof value === 'string';
const isCount = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value) && value >= 0;

function readRecord(value: unknown): TransferRecord | null {
  if (typeof value !== 'object' || value === null) return null;
  const raw = value as Record<string, unknown>;
  const { id, name, direction, status, connectionId, remotePath, localPath } = raw;
  if (![id, name, connectionId, remotePath, localPath].every(isText)) return null;
  if (!DIRECTIONS.includes(direction as never) || !STATUSES.includes(status as never)) return null;
  const record: TransferRecord = {
    id: id as string,
    name: name as string,
    direction: direction as TransferRecord['direction'],
    transferred: isCount(raw['transferred']) ? raw['transferred'] : 0,
    total: isCount(raw['total']) ? raw['total'] : 0,
    status: status as TransferRecord['status'],
    error: isText(raw['error']) ? raw['error'] : null,
    connectionId: connectionId as string,
    remotePath: remotePath as string,
    localPath: localPath as string,
    startedAt: isCount(raw['startedAt']) ? raw['startedAt'] : 0,
    speed: 0,
    ...(isText(raw['route']) && { route: raw['route'] }),
    ...(VERIFY_STATES.includes(raw['verify'] as never) && { verify: raw['verify'] as TransferRecord['verify'] }),
    ...(isText(raw['verifyDetail']) && { verifyDetail: raw['verifyDetail'] }),
    ...(isCount(raw['sourceSize']) && { sourceSize: raw['sourceSize'] }),
    ...(isCount(raw['sourceMtime']) && { sourceMtime: raw['sourceMtime'] }),
  };
  return record;
}

/** The records of a stored text; null text gives an empty, readable list. */
export function parseStoredTransfers(text: string | null): StoredTransfers {
  if (text === null) return { records: [], unreadable: false };
  let list: unknown;
  try {
    list = JSON.parse(text);
  } catch {
    return { records: [], unreadable: true };
  }
  if (!Array.isArray(list)) return { records: [], unreadable: true };
  const records = list.map(readRecord).filter((record): record is TransferRecord => record !== null);
  return { records, unreadable: records.length !== list.length };
}

/**
 * After a reload nothing runs any more: what was waiting, running or interrupted comes back interrupted (never
 * restarted by itself), the finished, failed and cancelled ones are dropped.
 */
export function restoredAfterReload(records: readonly TransferRecord[]): TransferRecord[] {
  return records
    .filter((record) => record.status === 'queued' || record.status === 'active' || record.status === 'interrupted')
    .map((record) => ({ ...record, status: 'interrupted', error: null, speed: 0 }));
}

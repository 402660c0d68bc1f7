import { describe, expect, it } from 'vitest';
import type { HistoryRow } from './card-trace';
import { filterHistory, historyFloor } from './history-filter';

const row = (id: string, name: string, state: HistoryRow['state'], at: number, auto: boolean): HistoryRow => ({
  id,
  scriptPath: `/r/${name}`,
  name,
  at,
  duration: '1 s',
  state,
  code: state === 'ok' ? 0 : 1,
  auto,
  rehearsal: false,
});

const ROWS = [
  row('a', 'Backup.sh --full', 'failed', 400, false),
  row('b', 'backup.sh', 'ok', 300, true),
  row('c', 'deploy.sh', 'failed', 200, true),
  row('d', 'deploy.sh', 'cancelled', 100, false),
];

describe('the history filter', () => {
  it.each<[string, boolean, string[]]>([
    ['', false, ['a', 'b', 'c', 'd']],
    ['  BACKUP ', false, ['a', 'b']],
    ['--full', false, ['a']],
    ['', true, ['a', 'c']],
    ['deploy', true, ['c']],
    ['nothing', false, []],
  ])('"%s", failures only %s, keeps %j', (text, onlyFailed, ids) => {
    expect(filterHistory(ROWS, { text, onlyFailed }).map((r) => r.id)).toEqual(ids);
  });

  it('puts the floor at the oldest automatic pass, and has none without passes', () => {
    expect(historyFloor(ROWS)).toBe(200);
    expect(historyFloor(ROWS.filter((r) => !r.auto))).toBeNull();
  });
});

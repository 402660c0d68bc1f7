import { describe, expect, it } from 'vitest';
import type { HistoryRow } from './card-trace';
import { editedRows, filterHistory, historyFloor } from './history-filter';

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

describe('rows after an edit of their script', () => {
  const run = (id: string, script: string, mtime?: number, auto = false): HistoryRow => ({
    ...row(id, script, 'ok', 0, auto),
    scriptMtime: mtime,
  });

  it.each<[string, HistoryRow[], string[]]>([
    ['a newer time than the run before', [run('new', 'a', 20), run('old', 'a', 10)], ['new']],
    ['the same time', [run('new', 'a', 10), run('old', 'a', 10)], []],
    ['an older time (a file put back) too', [run('new', 'a', 5), run('old', 'a', 10)], ['new']],
    [
      'only the next older row of the script counts',
      [run('new', 'a', 20), run('pass', 'a', undefined, true), run('old', 'a', 10)],
      [],
    ],
    ['another script between them', [run('new', 'a', 20), run('b', 'b', 99), run('old', 'a', 10)], ['new']],
    ['a run without a time', [run('new', 'a'), run('old', 'a', 10)], []],
    ['each edit once', [run('3', 'a', 30), run('2', 'a', 20), run('1', 'a', 20), run('0', 'a', 10)], ['3', '1']],
  ])('%s', (_, rows, ids) => {
    expect([...editedRows(rows)].sort()).toEqual([...ids].sort());
  });
});

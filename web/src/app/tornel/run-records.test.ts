import { describe, expect, it } from 'vitest';
import { failureStreak, isAlertStreak, lastOutputLine, parseRunRecords, passStart } from './run-records';

describe('parseRunRecords', () => {
  it('closes a record with the output before it and drops a run still writing', () => {
    const log = [
      'starting',
      'done',
      '[tornel] 1700000000 code=0 dur=4',
      '  [tornel] 1700000060 code=2  ',
      'partial output',
    ].join('\n');
    expect(parseRunRecords(log)).toEqual([
      { at: 1_700_000_000_000, code: 0, dur: 4, text: 'starting\ndone' },
      { at: 1_700_000_060_000, code: 2, text: '' },
    ]);
  });

  it.each(['no records here', '[tornel] x code=0', '[tornel] 1 code=0 dur=1 extra', '[tornel]1 code=0'])(
    'reads %j as no record',
    (log) => {
      expect(parseRunRecords(log)).toEqual([]);
    },
  );

  it('starts a pass without a duration at its end', () => {
    const [record] = parseRunRecords('[tornel] 1700000000 code=0');
    expect(passStart(record)).toBe(record.at);
    expect(passStart({ at: 10_000, dur: 4 })).toBe(6_000);
  });
});

describe('failureStreak', () => {
  it.each<[number[], number]>([
    [[0, 1, 75, 2], 2],
    [[1, 1, 0], 0],
    [[75, 75], 0],
    [[3, 75, 75], 1],
    [[], 0],
  ])('codes %j give %d', (codes, streak) => {
    expect(failureStreak(codes.map((code, i) => ({ at: i, code, text: '' })))).toBe(streak);
  });

  it('alerts at 1, 3, 10 and 50 failures only', () => {
    expect([1, 2, 3, 4, 10, 11, 50, 51].filter(isAlertStreak)).toEqual([1, 3, 10, 50]);
  });
});

describe('lastOutputLine', () => {
  it.each<[string, string | null]>([
    ['a\r\nb\r\n\n', 'b'],
    ['  \n', null],
  ])('%j gives %j', (text, line) => {
    expect(lastOutputLine(text)).toBe(line);
  });
});

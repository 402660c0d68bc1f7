import { describe, expect, it } from 'vitest';
import { cardTrace, type HistoryRow, type RowState } from './card-trace';

const row = (state: RowState, duration = '2 s'): HistoryRow => ({
  id: Math.random().toString(36),
  scriptPath: '/s/a.sh',
  name: 'a.sh',
  at: 0,
  duration,
  state,
  code: state === 'ok' ? 0 : 1,
  auto: true,
  rehearsal: false,
});

describe('cardTrace', () => {
  it.each([
    ['no row', [], [], false, { key: 'neverRan' }],
    ['one finished row and a stop', [row('cancelled'), row('ok')], [], false, { key: 'ranOnce' }],
    [
      'failing twice after a success',
      [row('failed'), row('failed'), row('ok')],
      [null, null, null, null, null, true, false, false],
      true,
      { key: 'failStreak', params: { n: 2 } },
    ],
    [
      'failing once',
      [row('failed'), row('ok'), row('ok')],
      [null, null, null, null, null, true, true, false],
      true,
      { key: 'failedOnce' },
    ],
    [
      'going well, with the newest duration',
      [row('ok', '3 s'), row('failed')],
      [null, null, null, null, null, null, false, true],
      false,
      { key: 'lastOk', params: { when: '3 s' } },
    ],
  ])('%s', (_, rows, bars, failing, note) => {
    expect(cardTrace(rows)).toEqual({ bars, failing, note });
  });

  it('keeps the eight newest finished runs, oldest first', () => {
    const rows = [row('failed'), ...Array.from({ length: 9 }, () => row('ok'))];
    expect(cardTrace(rows).bars).toEqual([true, true, true, true, true, true, true, false]);
  });
});

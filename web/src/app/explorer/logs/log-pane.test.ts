import { describe, expect, it } from 'vitest';
import { filterLines } from './log-pane';

describe('filterLines', () => {
  const lines = [
    { seq: 1, text: 'ERROR disk full' },
    { seq: 2, text: 'an error again' },
    { seq: 3, text: 'all fine' },
  ];

  it.each<[string, number[]]>([
    ['', [1, 2, 3]],
    ['   ', [1, 2, 3]],
    ['error', [1, 2]],
    [' ERROR ', [1, 2]],
    ['fine', [3]],
    ['nothing', []],
  ])('%j keeps %j', (filter, kept) => {
    expect(filterLines(lines, filter).map((line) => line.seq)).toEqual(kept);
  });
});

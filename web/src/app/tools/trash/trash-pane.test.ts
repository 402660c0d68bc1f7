import { describe, expect, it } from 'vitest';
import { trashAgeText } from './trash-pane';

describe('trash entry ages', () => {
  const nowMs = 1_700_000_000_000;
  const seconds = nowMs / 1000;
  it.each([
    [0, { key: 'unknownDate' }],
    [seconds - 60, { key: 'today' }],
    [seconds + 600, { key: 'today' }],
    [seconds - 86_400 - 1, { key: 'yesterday' }],
    [seconds - 3 * 86_400, { key: 'daysAgo', params: { count: 3 } }],
  ])('trashed at %i reads as %o', (at, text) => {
    expect(trashAgeText(at, nowMs)).toEqual(text);
  });
});

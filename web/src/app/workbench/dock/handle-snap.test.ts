import { describe, expect, it } from 'vitest';
import { snapOffset } from './handle-snap';

describe('snapOffset', () => {
  it.each([
    ['onto another handle within 6 px', 100, 45, [150], 50],
    ['not from 7 px away', 100, 43, [150], 43],
    ['to the nearest of two', 100, 48, [145, 150], 50],
    ['with no other handle', 100, -20, [], -20],
  ])('snaps %s', (_, centre, offset, others, expected) => {
    expect(snapOffset(centre, offset, others)).toBe(expected);
  });
});

import { describe, expect, it } from 'vitest';
import { nextShootingDelay, starCount } from './starfield';

describe('the starfield', () => {
  it.each([
    [900, 100, 10],
    [1280, 800, 114],
    [3840, 2160, 220],
    [0, 0, 0],
  ])('puts on a %i × %i window %i stars', (width, height, count) => expect(starCount(width, height)).toBe(count));

  it('waits 6 to 18 seconds for the next shooting star', () => {
    const delays = Array.from({ length: 200 }, nextShootingDelay);
    expect(Math.min(...delays)).toBeGreaterThanOrEqual(6000);
    expect(Math.max(...delays)).toBeLessThan(18000);
  });
});

import { describe, expect, it } from 'vitest';
import { MAX_SPARKLES, SPARKLE_COLOURS, SparkleTrail, sparkleOpacity } from './sparkle-trail';

describe('the sparkle trail', () => {
  it.each([
    ['a first position alone', [[0, 0]], 0],
    [
      '21 px',
      [
        [0, 0],
        [21, 0],
      ],
      0,
    ],
    [
      '22 px in one move',
      [
        [0, 0],
        [22, 0],
      ],
      1,
    ],
    [
      '11 px twice',
      [
        [0, 0],
        [11, 0],
        [22, 0],
      ],
      1,
    ],
    [
      'a 3-4-5 move of 110 px',
      [
        [0, 0],
        [66, 88],
      ],
      5,
    ],
    [
      'a long sweep, capped',
      [
        [0, 0],
        [5000, 0],
      ],
      MAX_SPARKLES,
    ],
  ])('adds one sparkle per 22 px travelled: %s', (_case, moves, count) => {
    const trail = new SparkleTrail();
    for (const [x, y] of moves) trail.move(x, y);
    expect(trail.sparkles).toHaveLength(count);
  });

  it('starts each sparkle near the pointer with its size and colour in range, at full life', () => {
    for (const random of [0, 0.999]) {
      const trail = new SparkleTrail(() => random);
      trail.move(100, 100);
      trail.move(122, 100);
      const [sparkle] = trail.sparkles;
      expect(Math.abs(sparkle.x - 122)).toBeLessThanOrEqual(6);
      expect(Math.abs(sparkle.y - 100)).toBeLessThanOrEqual(6);
      expect(sparkle.size).toBeGreaterThanOrEqual(3.5);
      expect(sparkle.size).toBeLessThanOrEqual(7);
      expect(sparkle.decay).toBeGreaterThanOrEqual(0.012);
      expect(sparkle.decay).toBeLessThanOrEqual(0.024);
      expect(SPARKLE_COLOURS).toContain(sparkle.colour);
      expect(sparkle.life).toBe(1);
    }
  });

  it('pulls each sparkle down, slows its drift, fades it and lets it go once spent', () => {
    const trail = new SparkleTrail(() => 1);
    trail.move(0, 0);
    trail.move(22, 0);
    const [sparkle] = trail.sparkles;
    const { vx, vy } = sparkle;
    trail.step();
    expect(sparkle.vy).toBeCloseTo(vy + 0.045);
    expect(sparkle.vx).toBeCloseTo(vx * 0.98);
    expect(sparkle.life).toBeCloseTo(1 - 0.024);
    // 1 ÷ 0.024 frames and a little more.
    for (let frame = 0; frame < 42; frame++) trail.step();
    expect(trail.sparkles).toHaveLength(0);
  });

  it('fades by elapsed time: a slow window ends the trail as soon as a fast one', () => {
    const fast = new SparkleTrail(() => 1);
    const slow = new SparkleTrail(() => 1);
    for (const trail of [fast, slow]) {
      trail.move(0, 0);
      trail.move(22, 0);
    }
    for (let frame = 0; frame < 30; frame++) fast.step();
    slow.step(15);
    slow.step(15);
    expect(slow.sparkles[0].life).toBeCloseTo(fast.sparkles[0].life);
    expect(slow.sparkles[0].vx).toBeCloseTo(fast.sparkles[0].vx);
    slow.step(12);
    expect(slow.sparkles).toHaveLength(0);
  });

  it('draws a sparkle fully opaque until its life falls under 1 ÷ 1.3', () => {
    expect([1, 0.8, 0.5, 0].map(sparkleOpacity)).toEqual([1, 1, 0.65, 0]);
  });
});

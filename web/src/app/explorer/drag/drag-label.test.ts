import { describe, expect, it } from 'vitest';
import { labelPlacement } from './drag-label';

describe('drag label placement', () => {
  const viewport = { width: 1000, height: 700 };
  const size = { width: 120, height: 24 };

  it.each<[string, { x: number; y: number }, { left: number; top: number }]>([
    ['below and right of the pointer', { x: 100, y: 100 }, { left: 114, top: 118 }],
    ['still right at 260 px from the right edge', { x: 740, y: 100 }, { left: 754, top: 118 }],
    ['left of the pointer within 260 px of the right edge', { x: 741, y: 100 }, { left: 741 - 120 - 14, top: 118 }],
    ['still below at 90 px from the bottom edge', { x: 100, y: 610 }, { left: 114, top: 628 }],
    ['above the pointer within 90 px of the bottom edge', { x: 100, y: 611 }, { left: 114, top: 611 - 24 - 16 }],
    ['left and above in the corner', { x: 990, y: 690 }, { left: 856, top: 650 }],
  ])('sits %s', (_case, pointer, expected) => {
    expect(labelPlacement(pointer, size, viewport)).toEqual(expected);
  });
});

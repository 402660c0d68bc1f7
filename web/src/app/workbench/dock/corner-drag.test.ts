import { describe, expect, it } from 'vitest';
import { cornerHandles, type HandleBox } from './corner-drag';

// A T: a vertical handle at x = 300 from top to bottom, a horizontal one at y = 200 from it to the right edge.
const vertical: HandleBox = { axis: 'x', left: 300, right: 301, top: 0, bottom: 600 };
const horizontal: HandleBox = { axis: 'y', left: 301, right: 900, top: 200, bottom: 201 };
const lower: HandleBox = { axis: 'y', left: 301, right: 900, top: 205, bottom: 206 };

describe('cornerHandles', () => {
  it.each([
    ['at the meeting point', [vertical, horizontal], 302, 201, [0, 1]],
    ['7 px away from both', [vertical, horizontal], 308, 208, []],
    ['6 px from each', [vertical, horizontal], 307, 207, [0, 1]],
    ['along one handle only', [vertical, horizontal], 300, 400, []],
    ['two horizontal handles and no vertical one', [horizontal, lower], 500, 203, []],
    ['every handle in reach, both axes', [vertical, horizontal, lower], 303, 203, [0, 1, 2]],
    ['no handles', [], 0, 0, []],
  ])('%s', (_, boxes, x, y, expected) => {
    expect(cornerHandles(boxes as HandleBox[], x, y)).toEqual(expected);
  });
});

import { describe, expect, it } from 'vitest';
import { dropTargetAt, type DragMeasures } from './drop-target';

// The dock spans 100..900 × 100..700; group "a" fills the left half, "b" the right half, each with a strip on top.
const MEASURES: DragMeasures = {
  dock: { left: 100, top: 100, width: 800, height: 600 },
  groups: [
    { id: 'a', box: { left: 100, top: 100, width: 400, height: 600 } },
    { id: 'b', box: { left: 500, top: 100, width: 400, height: 600 } },
  ],
  strips: [
    { groupId: 'a', box: { left: 100, top: 100, width: 400, height: 30 }, tabMiddles: [150, 250] },
    { groupId: 'b', box: { left: 500, top: 100, width: 400, height: 30 }, tabMiddles: [560] },
  ],
};

describe('dropTargetAt', () => {
  it.each([
    ['10 px above the top edge, in the middle', 500, 90, { groupId: '#root', zone: 'top' }],
    ['20 px above the top edge', 500, 80, null],
    ['12 px inside the left edge', 112, 400, { groupId: '#root', zone: 'left' }],
    ['14 px inside the left edge', 114, 400, { groupId: 'a', zone: 'left' }],
    ['on the bottom border', 300, 700, { groupId: '#root', zone: 'bottom' }],
    ['on the right border', 900, 400, { groupId: '#root', zone: 'right' }],
    ['over a strip before the first tab middle', 140, 115, { groupId: 'a', zone: 'center', index: 0 }],
    ['over a strip between tabs', 200, 115, { groupId: 'a', zone: 'center', index: 1 }],
    ['over a strip after the last tab', 700, 115, { groupId: 'b', zone: 'center', index: 1 }],
    ['at 30 % of a group’s width and 50 % of its height', 220, 400, { groupId: 'a', zone: 'center' }],
    ['at 20 % of a group’s width', 180, 400, { groupId: 'a', zone: 'left' }],
    ['near a group’s bottom', 300, 660, { groupId: 'a', zone: 'bottom' }],
    ['near the inner right side of a group', 470, 400, { groupId: 'a', zone: 'right' }],
    ['far outside the dock', 1200, 1200, null],
  ])('%s', (_, x, y, expected) => {
    expect(dropTargetAt(MEASURES, x, y)).toEqual(expected);
  });

  it('breaks ties between sides in the order left, right, top, bottom', () => {
    // A square group well inside the dock: its corners are as near one side as the other.
    const measures: DragMeasures = {
      dock: { left: 0, top: 0, width: 1000, height: 1000 },
      groups: [{ id: 'c', box: { left: 400, top: 400, width: 200, height: 200 } }],
      strips: [],
    };
    expect(dropTargetAt(measures, 420, 420)).toEqual({ groupId: 'c', zone: 'left' });
    expect(dropTargetAt(measures, 580, 420)).toEqual({ groupId: 'c', zone: 'right' });
    expect(dropTargetAt(measures, 580, 580)).toEqual({ groupId: 'c', zone: 'right' });
  });

  it('ignores groups drawn with no size (hidden by an edge)', () => {
    const measures: DragMeasures = {
      ...MEASURES,
      groups: [{ id: 'hidden', box: { left: 300, top: 300, width: 0, height: 100 } }, ...MEASURES.groups],
    };
    expect(dropTargetAt(measures, 300, 350)).toEqual({ groupId: 'a', zone: 'center' });
  });
});

import { describe, expect, it } from 'vitest';
import { placeMenu, placeSubmenu } from './menu-placement';

const VIEWPORT = { width: 1000, height: 700 };
const MENU = { width: 200, height: 300 };

describe('menu placement', () => {
  it.each([
    ['at the pointer when it fits', 100, 100, { left: 100, top: 100, maxHeight: null }],
    [
      'above and left of the pointer in the bottom-right corner, 8 px from the edges',
      995,
      695,
      { left: 792, top: 392, maxHeight: null },
    ],
    ['never beyond the left and top margins', 2, 3, { left: 8, top: 8, maxHeight: null }],
  ])('%s', (_, x, y, expected) => {
    expect(placeMenu(x, y, MENU, VIEWPORT)).toEqual(expected);
  });

  it('puts a menu taller than the window at the top margin, with a height it scrolls within', () => {
    expect(placeMenu(300, 400, { width: 200, height: 900 }, VIEWPORT)).toEqual({ left: 300, top: 8, maxHeight: 684 });
  });

  it('keeps a menu wider than the window at the left margin', () => {
    expect(placeMenu(300, 10, { width: 1200, height: 100 }, VIEWPORT).left).toBe(8);
  });

  it('opens a submenu to the right, else to the left, else against the right margin', () => {
    const sub = { width: 200, height: 100 };
    expect(placeSubmenu({ left: 100, width: 200 }, 150, sub, VIEWPORT)).toEqual({
      left: 302,
      top: 145,
      maxHeight: null,
    });
    expect(placeSubmenu({ left: 700, width: 200 }, 150, sub, VIEWPORT).left).toBe(498);
    expect(placeSubmenu({ left: 100, width: 750 }, 150, { width: 300, height: 100 }, VIEWPORT).left).toBe(692);
    expect(placeSubmenu({ left: 100, width: 200 }, 680, sub, VIEWPORT).top).toBe(592);
    expect(placeSubmenu({ left: 100, width: 200 }, 150, { width: 200, height: 800 }, VIEWPORT)).toMatchObject({
      top: 8,
      maxHeight: 684,
    });
  });
});

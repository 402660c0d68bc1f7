// Where the menu and its submenu go so that they stay inside the window, 8 px from its edges.

export const MENU_MARGIN = 8;
export const SUBMENU_GAP = 2;
/** The submenu's top sits this far above the row that opened it. */
export const SUBMENU_LIFT = 5;

export interface Size {
  readonly width: number;
  readonly height: number;
}

export interface Placement {
  readonly left: number;
  readonly top: number;
  /** Set when the menu is taller than the window allows: it then scrolls. */
  readonly maxHeight: number | null;
}

function vertical(wanted: number, height: number, viewport: Size): Pick<Placement, 'top' | 'maxHeight'> {
  const room = viewport.height - 2 * MENU_MARGIN;
  if (height > room) return { top: MENU_MARGIN, maxHeight: room };
  let top = wanted;
  if (top + height > viewport.height - MENU_MARGIN) top = viewport.height - MENU_MARGIN - height;
  return { top: Math.max(MENU_MARGIN, top), maxHeight: null };
}

/** At the pointer, moved left and up as needed to end at the margins, never beyond the left and top ones. */
export function placeMenu(x: number, y: number, size: Size, viewport: Size): Placement {
  let left = x;
  if (left + size.width > viewport.width - MENU_MARGIN) left = viewport.width - MENU_MARGIN - size.width;
  left = Math.max(MENU_MARGIN, Math.min(left, viewport.width - MENU_MARGIN - size.width));
  return { left, ...vertical(y, size.height, viewport) };
}

/** Right of the menu when it fits, else left of it, else against the right margin; level with its row. */
export function placeSubmenu(
  menu: { readonly left: number; readonly width: number },
  rowTop: number,
  size: Size,
  viewport: Size,
): Placement {
  const right = menu.left + menu.width + SUBMENU_GAP;
  const leftSide = menu.left - SUBMENU_GAP - size.width;
  let left: number;
  if (right + size.width <= viewport.width - MENU_MARGIN) left = right;
  else if (leftSide >= MENU_MARGIN) left = leftSide;
  else left = Math.max(MENU_MARGIN, viewport.width - MENU_MARGIN - size.width);
  return { left, ...vertical(rowTop - SUBMENU_LIFT, size.height, viewport) };
}

// Where a dragged tab would land, from the positions measured when the drag started.
import type { DropTarget } from './dock-service';
import { ROOT_TARGET, type SideZone } from './layout-edits';

export interface Box {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
}

export interface DragMeasures {
  readonly dock: Box;
  readonly groups: readonly { readonly id: string; readonly box: Box }[];
  /** Each group's tab strip with the horizontal middle of every tab, in order. */
  readonly strips: readonly { readonly groupId: string; readonly box: Box; readonly tabMiddles: readonly number[] }[];
}

/** How far outside (16 px) and inside (12 px) the dock's border a pointer targets the whole dock's edge. */
export const ROOT_EDGE_OUTSIDE = 16;
export const ROOT_EDGE_INSIDE = 12;

function inside(box: Box, x: number, y: number): boolean {
  return x >= box.left && x <= box.left + box.width && y >= box.top && y <= box.top + box.height;
}

function rootEdge(dock: Box, x: number, y: number): SideZone | null {
  const right = dock.left + dock.width;
  const bottom = dock.top + dock.height;
  const near = (value: number, border: number, inward: 1 | -1) => {
    const depth = (value - border) * inward;
    return depth >= -ROOT_EDGE_OUTSIDE && depth <= ROOT_EDGE_INSIDE;
  };
  const alongX = x >= dock.left - ROOT_EDGE_OUTSIDE && x <= right + ROOT_EDGE_OUTSIDE;
  const alongY = y >= dock.top - ROOT_EDGE_OUTSIDE && y <= bottom + ROOT_EDGE_OUTSIDE;
  if (alongY && near(x, dock.left, 1)) return 'left';
  if (alongY && near(x, right, -1)) return 'right';
  if (alongX && near(y, dock.top, 1)) return 'top';
  if (alongX && near(y, bottom, -1)) return 'bottom';
  return null;
}

/** The dock's edges first, then a tab strip, then a group's middle half or its nearest side; null for none. */
export function dropTargetAt(measures: DragMeasures, x: number, y: number): DropTarget | null {
  const edge = rootEdge(measures.dock, x, y);
  if (edge) return { groupId: ROOT_TARGET, zone: edge };

  for (const strip of measures.strips) {
    if (!inside(strip.box, x, y)) continue;
    const index = strip.tabMiddles.findIndex((middle) => middle > x);
    return { groupId: strip.groupId, zone: 'center', index: index < 0 ? strip.tabMiddles.length : index };
  }

  for (const { id, box } of measures.groups) {
    if (box.width <= 0 || box.height <= 0 || !inside(box, x, y)) continue;
    const rx = (x - box.left) / box.width;
    const ry = (y - box.top) / box.height;
    if (rx >= 0.25 && rx <= 0.75 && ry >= 0.25 && ry <= 0.75) return { groupId: id, zone: 'center' };
    const distances: [SideZone, number][] = [
      ['left', rx],
      ['right', 1 - rx],
      ['top', ry],
      ['bottom', 1 - ry],
    ];
    // Ties go to the first in that order.
    let nearest = distances[0];
    for (const candidate of distances) if (candidate[1] < nearest[1]) nearest = candidate;
    return { groupId: id, zone: nearest[0] };
  }
  return null;
}

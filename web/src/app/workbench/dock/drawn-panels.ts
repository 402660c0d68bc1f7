// Which parts of a layout are drawn. A layout may name panels no area provides yet (a stored layout, a preset that
// counts on panels to come): they stay in the tree, so the layout is kept for the day they come, but draw nothing.
import type { GroupNode, LayoutNode } from './layout-node';

export type Provided = (panel: string) => boolean;

/** The group's tabs that are drawn, in order. */
export function drawnTabs(group: GroupNode, provided: Provided): string[] {
  return group.panels.filter(provided);
}

/** The tab a group shows: its active one when drawn, else its first drawn one; null when it draws none. */
export function shownTab(group: GroupNode, provided: Provided): string | null {
  return provided(group.active) ? group.active : (group.panels.find(provided) ?? null);
}

/** Where the drawn tab at `index` stands in the group's own list; one past the last drawn tab is the list's end. */
export function layoutIndex(group: GroupNode, provided: Provided, index: number): number {
  const tabs = drawnTabs(group, provided);
  return index < tabs.length ? group.panels.indexOf(tabs[index]) : group.panels.length;
}

/** How many drawn tabs stand before that place of the group's own list. */
export function drawnIndex(group: GroupNode, provided: Provided, index: number): number {
  return group.panels.slice(0, index).filter(provided).length;
}

/** Ids of the nodes that hold no drawn panel at all. */
export function absentNodeIds(root: LayoutNode, provided: Provided): Set<string> {
  const ids = new Set<string>();
  const walk = (node: LayoutNode): boolean => {
    const drawn = node.kind === 'group' ? node.panels.some(provided) : node.children.map(walk).some(Boolean);
    if (!drawn) ids.add(node.id);
    return drawn;
  };
  walk(root);
  return ids;
}

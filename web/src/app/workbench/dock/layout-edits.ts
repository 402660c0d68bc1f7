// Changing a layout tree. Each edit answers a new tree and leaves the nodes it did not touch as they were, so a group
// that did not change keeps its identity (and its view).
import { group, newNodeId, type GroupNode, type LayoutNode, type SplitDir, type SplitNode } from './layout-node';
import { containsPanel, findNode, parentOf } from './layout-queries';

/** Where a panel goes next to a group: one of its sides, or among its tabs. */
export type Zone = 'left' | 'right' | 'top' | 'bottom' | 'center';
export type SideZone = Exclude<Zone, 'center'>;

/** The drop target standing for the whole dock. */
export const ROOT_TARGET = '#root';

export function dirOfZone(zone: SideZone): SplitDir {
  return zone === 'left' || zone === 'right' ? 'row' : 'column';
}

function isBefore(zone: SideZone): boolean {
  return zone === 'left' || zone === 'top';
}

/** The tree with the node of this id replaced by what `change` makes of it. */
export function replaceNode(root: LayoutNode, id: string, change: (node: LayoutNode) => LayoutNode): LayoutNode {
  if (root.id === id) return change(root);
  if (root.kind === 'group' || !findNode(root, id)) return root;
  return { ...root, children: root.children.map((child) => replaceNode(child, id, change)) };
}

/**
 * The tree without the panel; null when nothing would be left. Groups left empty disappear, a split left with one
 * child gives way to it. The share of a child that disappears goes back to `heir` when that node is a remaining
 * sibling (the group it was split from), so a split undone gives back the sizes from before it; otherwise the
 * remaining shares are scaled back to a sum of 1.
 */
export function removePanel(node: LayoutNode, panel: string, heir?: string): LayoutNode | null {
  if (!containsPanel(node, panel)) return node;
  if (node.kind === 'group') {
    const panels = node.panels.filter((id) => id !== panel);
    if (panels.length === 0) return null;
    return { ...node, panels, active: panels.includes(node.active) ? node.active : panels[0] };
  }
  const kept: [LayoutNode, number][] = [];
  let freed = 0;
  node.children.forEach((child, index) => {
    const share = node.sizes[index] ?? 1 / node.children.length;
    const left = removePanel(child, panel, heir);
    if (left) kept.push([left, share]);
    else freed += share;
  });
  if (kept.length === 0) return null;
  if (kept.length === 1) return kept[0][0];
  const heirAt = freed > 0 && heir !== undefined ? kept.findIndex(([child]) => child.id === heir) : -1;
  if (heirAt >= 0) kept[heirAt][1] += freed;
  const sum = kept.reduce((total, [, share]) => total + share, 0);
  return {
    ...node,
    children: kept.map(([child]) => child),
    sizes: kept.map(([, share]) => (sum > 0 ? share / sum : 1 / kept.length)),
  };
}

/** A new group holding only the panel, next to the target group on that side. */
export function insertBeside(root: LayoutNode, targetId: string, panel: string, zone: SideZone): LayoutNode {
  const target = findNode(root, targetId);
  if (!target) return root;
  const dir = dirOfZone(zone);
  const fresh = group([panel]);
  const holder = parentOf(root, targetId);
  if (holder && holder.parent.dir === dir) {
    // Beside a sibling of the same direction: the target gives half its share.
    const { parent, index } = holder;
    const half = (parent.sizes[index] ?? 1 / parent.children.length) / 2;
    const at = isBefore(zone) ? index : index + 1;
    const children = [...parent.children];
    children.splice(at, 0, fresh);
    const sizes = [...parent.sizes];
    sizes[index] = half;
    sizes.splice(at, 0, half);
    return replaceNode(root, parent.id, () => ({ ...parent, children, sizes }));
  }
  return replaceNode(root, targetId, (node) => wrap(node, fresh, dir, isBefore(zone), 0.5));
}

/** The panel among the group's tabs at `index` (clamped; the end when absent), made active. */
export function insertIntoTabs(root: LayoutNode, groupId: string, panel: string, index?: number): LayoutNode {
  return replaceNode(root, groupId, (node) => {
    if (node.kind !== 'group') return node;
    const panels = node.panels.filter((id) => id !== panel);
    const at = index === undefined ? panels.length : Math.max(0, Math.min(panels.length, Math.trunc(index)));
    panels.splice(at, 0, panel);
    return { ...node, panels, active: panel };
  });
}

/** The whole dock wrapped: the new group at that edge takes `fraction`, the old root the rest. */
export function wrapRoot(root: LayoutNode, panel: string, zone: SideZone, fraction = 0.24): LayoutNode {
  return wrap(root, group([panel]), dirOfZone(zone), isBefore(zone), fraction);
}

function wrap(node: LayoutNode, fresh: GroupNode, dir: SplitDir, before: boolean, share: number): SplitNode {
  return {
    kind: 'split',
    id: newNodeId(),
    dir,
    children: before ? [fresh, node] : [node, fresh],
    sizes: before ? [share, 1 - share] : [1 - share, share],
  };
}

export function activate(root: LayoutNode, groupId: string, panel: string): LayoutNode {
  const target = findNode(root, groupId);
  if (!target || target.kind !== 'group' || !target.panels.includes(panel) || target.active === panel) return root;
  return replaceNode(root, groupId, () => ({ ...target, active: panel }));
}

/** The drop of a tab on a group (or on the whole dock with `ROOT_TARGET`); the same tree when nothing changes. */
export function movePanel(root: LayoutNode, panel: string, targetId: string, zone: Zone, index?: number): LayoutNode {
  if (!containsPanel(root, panel)) return root;
  if (targetId === ROOT_TARGET) {
    if (zone === 'center') return root;
    const rest = removePanel(root, panel);
    return rest ? wrapRoot(rest, panel, zone) : root;
  }
  const target = findNode(root, targetId);
  if (!target || target.kind !== 'group') return root;

  if (target.panels.includes(panel)) {
    const position = target.panels.indexOf(panel);
    if (zone === 'center' && index !== undefined && index !== position && index !== position + 1) {
      const panels = target.panels.filter((id) => id !== panel);
      const at = Math.max(0, Math.min(panels.length, index > position ? index - 1 : index));
      panels.splice(at, 0, panel);
      return replaceNode(root, targetId, () => ({ ...target, panels, active: panel }));
    }
    if (zone === 'center' || target.panels.length === 1) return activate(root, targetId, panel);
  }

  const rest = removePanel(root, panel);
  if (!rest || !findNode(rest, targetId)) return root;
  return zone === 'center' ? insertIntoTabs(rest, targetId, panel, index) : insertBeside(rest, targetId, panel, zone);
}

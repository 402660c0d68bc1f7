// Reading a layout tree: its groups and panels, where a panel lives, and the shape that presets are compared by.
import type { GroupNode, LayoutNode, SplitNode } from './layout-node';

/** All groups, depth-first, children in order. */
export function groupsOf(node: LayoutNode): GroupNode[] {
  if (node.kind === 'group') return [node];
  return node.children.flatMap(groupsOf);
}

/** Every panel in the tree, group by group. */
export function panelsOf(node: LayoutNode): string[] {
  return groupsOf(node).flatMap((group) => group.panels);
}

export function containsPanel(node: LayoutNode, panel: string): boolean {
  if (node.kind === 'group') return node.panels.includes(panel);
  return node.children.some((child) => containsPanel(child, panel));
}

export function groupOfPanel(node: LayoutNode, panel: string): GroupNode | null {
  return groupsOf(node).find((group) => group.panels.includes(panel)) ?? null;
}

export function findNode(node: LayoutNode, id: string): LayoutNode | null {
  if (node.id === id) return node;
  if (node.kind === 'group') return null;
  for (const child of node.children) {
    const found = findNode(child, id);
    if (found) return found;
  }
  return null;
}

/** The split holding the node with this id as a direct child, with the child's position. */
export function parentOf(root: LayoutNode, id: string): { parent: SplitNode; index: number } | null {
  if (root.kind === 'group') return null;
  const index = root.children.findIndex((child) => child.id === id);
  if (index >= 0) return { parent: root, index };
  for (const child of root.children) {
    const found = parentOf(child, id);
    if (found) return found;
  }
  return null;
}

/** One text per arrangement of panels in groups: it changes exactly when panels move between groups. */
export function structureOf(root: LayoutNode): string {
  return groupsOf(root)
    .map((group) => `${group.id}:${group.panels.join(',')}`)
    .join('|');
}

/** Same kinds, directions, child order and panel lists; sizes, ids and active tabs do not count. */
export function sameShape(a: LayoutNode, b: LayoutNode): boolean {
  if (a.kind === 'group' || b.kind === 'group') {
    return (
      a.kind === 'group' &&
      b.kind === 'group' &&
      a.panels.length === b.panels.length &&
      a.panels.every((panel, index) => panel === b.panels[index])
    );
  }
  return (
    a.dir === b.dir &&
    a.children.length === b.children.length &&
    a.children.every((child, index) => sameShape(child, b.children[index]))
  );
}

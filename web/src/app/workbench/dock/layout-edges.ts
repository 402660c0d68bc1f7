// The node standing at an edge of the workspace, the one a key hides. It is found anew from the current tree each
// time, so hiding belongs to the edge, not to a node.
import type { Edge } from './dock-panels';
import type { LayoutNode } from './layout-node';
import { containsPanel } from './layout-queries';

/**
 * Walks down from the root: a split of the edge's direction steps to its first (left) or last child; before the
 * first such step, and whenever the split holds the required panel, the walk follows that panel (or the largest
 * share); any other split after a step ends the walk. Null when no edge step was taken.
 */
export function edgeNode(root: LayoutNode, edge: Edge, required: string): LayoutNode | null {
  const dir = edge === 'bottom' ? 'column' : 'row';
  let node = root;
  let stepped = false;
  while (node.kind === 'split') {
    if (node.dir === dir && node.children.length >= 2) {
      node = edge === 'left' ? node.children[0] : node.children[node.children.length - 1];
      stepped = true;
      continue;
    }
    if (stepped && !containsPanel(node, required)) break;
    node = node.children.find((child) => containsPanel(child, required)) ?? largestChild(node.children, node.sizes);
  }
  return stepped ? node : null;
}

function largestChild(children: readonly LayoutNode[], sizes: readonly number[]): LayoutNode {
  let best = 0;
  children.forEach((_, index) => {
    if ((sizes[index] ?? 0) > (sizes[best] ?? 0)) best = index;
  });
  return children[best];
}

/** The edge's node exists and does not hold the required panel. */
export function canHideEdge(root: LayoutNode, edge: Edge, required: string): boolean {
  const node = edgeNode(root, edge, required);
  return node !== null && !containsPanel(node, required);
}

/** Ids of the nodes that hidden edges take away. */
export function hiddenNodeIds(root: LayoutNode, hidden: ReadonlySet<Edge>, required: string): Set<string> {
  const ids = new Set<string>();
  for (const edge of hidden) {
    const node = edgeNode(root, edge, required);
    if (node && !containsPanel(node, required)) ids.add(node.id);
  }
  return ids;
}

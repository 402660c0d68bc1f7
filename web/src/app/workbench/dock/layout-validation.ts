// Whether a stored tree can be shown: the store is outside input, so nothing in it is trusted.
import type { LayoutNode } from './layout-node';

function isShare(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0;
}

interface Seen {
  readonly panels: Set<string>;
  // Edits find nodes by id: two nodes with one id would send a resize or a drop to the wrong one.
  readonly ids: Set<string>;
}

function validNode(value: unknown, allowed: ReadonlySet<string>, seen: Seen): value is LayoutNode {
  if (typeof value !== 'object' || value === null) return false;
  const node = value as Record<string, unknown>;
  const id = node['id'];
  if (typeof id !== 'string' || seen.ids.has(id)) return false;
  seen.ids.add(id);
  if (node['kind'] === 'group') {
    const panels = node['panels'];
    if (!Array.isArray(panels) || panels.length === 0) return false;
    for (const panel of panels) {
      if (typeof panel !== 'string' || !allowed.has(panel) || seen.panels.has(panel)) return false;
      seen.panels.add(panel);
    }
    return typeof node['active'] === 'string' && panels.includes(node['active']);
  }
  if (node['kind'] === 'split') {
    const { dir, children, sizes } = node;
    if (dir !== 'row' && dir !== 'column') return false;
    if (!Array.isArray(children) || children.length < 2) return false;
    // Shares end up as flex factors: a text or NaN would break the layout, not just look odd.
    if (!Array.isArray(sizes) || sizes.length !== children.length || !sizes.every(isShare)) return false;
    return children.every((child) => validNode(child, allowed, seen));
  }
  return false;
}

/** Every group has allowed panels with its active one among them, every split two children or more with one share
 * each, no panel and no node id twice, and the required panel somewhere. */
export function isValidTree(value: unknown, allowed: readonly string[], required: string): value is LayoutNode {
  const seen: Seen = { panels: new Set(), ids: new Set() };
  return validNode(value, new Set(allowed), seen) && seen.panels.has(required);
}

// Whether a stored tree can be shown: the store is outside input, so nothing in it is trusted.
import type { LayoutNode } from './layout-node';

function isShare(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0;
}

function validNode(value: unknown, allowed: ReadonlySet<string>, seen: Set<string>): value is LayoutNode {
  if (typeof value !== 'object' || value === null) return false;
  const node = value as Record<string, unknown>;
  if (typeof node['id'] !== 'string') return false;
  if (node['kind'] === 'group') {
    const panels = node['panels'];
    if (!Array.isArray(panels) || panels.length === 0) return false;
    for (const panel of panels) {
      if (typeof panel !== 'string' || !allowed.has(panel) || seen.has(panel)) return false;
      seen.add(panel);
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
 * each, no panel twice, and the required panel somewhere. */
export function isValidTree(value: unknown, allowed: readonly string[], required: string): value is LayoutNode {
  const seen = new Set<string>();
  return validNode(value, new Set(allowed), seen) && seen.has(required);
}

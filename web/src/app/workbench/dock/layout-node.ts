// The dock's layout as stored and exchanged: a tree of splits whose leaves are groups of panel tabs. Trees are values:
// every change builds new nodes, so views and the store can tell what changed by identity.

export type SplitDir = 'row' | 'column';

export interface GroupNode {
  readonly kind: 'group';
  readonly id: string;
  /** At least one; the order of the tabs. */
  readonly panels: readonly string[];
  /** The visible one, always one of `panels`. */
  readonly active: string;
}

export interface SplitNode {
  readonly kind: 'split';
  readonly id: string;
  /** "row" puts the children side by side, "column" stacks them. */
  readonly dir: SplitDir;
  /** Two or more. */
  readonly children: readonly LayoutNode[];
  /** One share per child, summing to 1. */
  readonly sizes: readonly number[];
}

export type LayoutNode = GroupNode | SplitNode;

let nodeCounter = 0;

/** "n" + a counter of this page + "-" + five random base-36 characters: unique within a window's tree. */
export function newNodeId(): string {
  let random = '';
  while (random.length < 5) random += Math.floor(Math.random() * 36).toString(36);
  return `n${++nodeCounter}-${random}`;
}

export function group(panels: readonly string[], active: string = panels[0]): GroupNode {
  return { kind: 'group', id: newNodeId(), panels: [...panels], active };
}

/** A split from [child, share] pairs. */
export function split(dir: SplitDir, parts: readonly (readonly [LayoutNode, number])[]): SplitNode {
  return {
    kind: 'split',
    id: newNodeId(),
    dir,
    children: parts.map(([child]) => child),
    sizes: parts.map(([, share]) => share),
  };
}

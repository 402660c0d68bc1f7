import { describe, expect, it } from 'vitest';
import { ROOT_TARGET, insertBeside, movePanel, removePanel } from './layout-edits';
import { group, split, type GroupNode, type LayoutNode, type SplitNode } from './layout-node';
import { groupOfPanel, groupsOf, panelsOf } from './layout-queries';

// row [ a 0.6, column [ b, c ] 0.4 ]
function sample(): { tree: SplitNode; a: GroupNode; b: GroupNode; c: GroupNode } {
  const a = group(['local', 'tree']);
  const b = group(['server']);
  const c = group(['transfers', 'journal']);
  const tree = split('row', [
    [a, 0.6],
    [
      split('column', [
        [b, 0.5],
        [c, 0.5],
      ]),
      0.4,
    ],
  ]);
  return { tree, a, b, c };
}

function asSplit(node: LayoutNode | null): SplitNode {
  if (!node || node.kind !== 'split') throw new Error('not a split');
  return node;
}

describe('removing a panel', () => {
  it('drops empty groups, lets a lone child replace its split and scales the shares back to 1', () => {
    const { tree, a } = sample();
    const withoutServer = asSplit(removePanel(tree, 'server'));
    // The column kept only c, which now stands in its place with the same share.
    expect(withoutServer.children.map((child) => child.kind)).toEqual(['group', 'group']);
    expect(withoutServer.sizes).toEqual([0.6, 0.4]);
    expect(withoutServer.children[0]).toBe(a);

    const third = split('row', [
      [group(['local']), 0.5],
      [group(['server']), 0.25],
      [group(['preview']), 0.25],
    ]);
    const shrunk = asSplit(removePanel(third, 'local'));
    expect(shrunk.sizes).toEqual([0.5, 0.5]);
  });

  it('gives the share of a child that goes to its heir when the heir is a remaining sibling, else scales', () => {
    const lender = group(['server']);
    const row = split('row', [
      [group(['local']), 0.24],
      [lender, 0.26],
      [group(['server2']), 0.26],
      [group(['preview']), 0.24],
    ]);
    expect(asSplit(removePanel(row, 'server2', lender.id)).sizes).toEqual([0.24, 0.52, 0.24]);
    const scaled = asSplit(removePanel(row, 'server2', 'not-a-sibling')).sizes;
    expect(scaled.map((share) => Math.round(share * 1000))).toEqual([324, 351, 324]);
  });

  it('keeps the active tab, or falls back to the first, and yields nothing for the last panel', () => {
    const g = group(['local', 'tree', 'server'], 'server');
    expect((removePanel(g, 'local') as GroupNode).active).toBe('server');
    expect((removePanel(g, 'server') as GroupNode).active).toBe('local');
    expect(removePanel(group(['server']), 'server')).toBeNull();
  });

  it('gives back the very same tree when the panel is not in it', () => {
    const { tree } = sample();
    expect(removePanel(tree, 'preview')).toBe(tree);
  });
});

describe('inserting beside a group', () => {
  it('beside a sibling of the same direction, takes half of the target’s share', () => {
    const { tree, a } = sample();
    const next = asSplit(insertBeside(tree, a.id, 'preview', 'left'));
    expect(next.children).toHaveLength(3);
    expect((next.children[0] as GroupNode).panels).toEqual(['preview']);
    expect(next.children[1]).toBe(a);
    expect(next.sizes).toEqual([0.3, 0.3, 0.4]);
  });

  it('across the direction, turns the target into a 50/50 split, new group first for top and left', () => {
    const { tree, a } = sample();
    const next = asSplit(insertBeside(tree, a.id, 'preview', 'top'));
    const column = asSplit(next.children[0]);
    expect(column.dir).toBe('column');
    expect(column.sizes).toEqual([0.5, 0.5]);
    expect((column.children[0] as GroupNode).panels).toEqual(['preview']);
    expect(column.children[1]).toBe(a);
    expect(next.sizes).toEqual([0.6, 0.4]);

    const lone = group(['server']);
    const wrapped = asSplit(insertBeside(lone, lone.id, 'local', 'right'));
    expect(wrapped.dir).toBe('row');
    expect(wrapped.children[0]).toBe(lone);
  });
});

describe('moving a tab', () => {
  it('into another group’s strip at an index, making it active there', () => {
    const { tree, c } = sample();
    const next = movePanel(tree, 'tree', c.id, 'center', 1);
    const target = groupOfPanel(next, 'tree')!;
    expect(target.id).toBe(c.id);
    expect(target.panels).toEqual(['transfers', 'tree', 'journal']);
    expect(target.active).toBe('tree');
  });

  it('within its own strip: a real reorder, or only activation at its own place and the one after', () => {
    const g = group(['local', 'tree', 'server', 'preview']);
    const cases: { index: number | undefined; panels: string[] }[] = [
      { index: 0, panels: ['tree', 'local', 'server', 'preview'] },
      { index: 4, panels: ['local', 'server', 'preview', 'tree'] },
      { index: 1, panels: ['local', 'tree', 'server', 'preview'] },
      { index: 2, panels: ['local', 'tree', 'server', 'preview'] },
      { index: undefined, panels: ['local', 'tree', 'server', 'preview'] },
    ];
    for (const { index, panels } of cases) {
      const next = movePanel(g, 'tree', g.id, 'center', index) as GroupNode;
      expect(next.panels, `index ${index}`).toEqual(panels);
      expect(next.active).toBe('tree');
      expect(next.id).toBe(g.id);
    }
  });

  it('onto its own group’s edge when it is alone there changes nothing', () => {
    const { tree, b } = sample();
    expect(movePanel(tree, 'server', b.id, 'left')).toBe(tree);
  });

  it('onto its own group’s edge when it has company splits it out', () => {
    const { tree, a } = sample();
    const next = movePanel(tree, 'tree', a.id, 'bottom');
    const column = asSplit(asSplit(next).children[0]);
    expect(column.dir).toBe('column');
    expect(column.children.map((child) => panelsOf(child))).toEqual([['local'], ['tree']]);
  });

  it('onto the whole dock wraps the rest at that edge; the centre of the dock and unknown targets do nothing', () => {
    const { tree } = sample();
    const next = asSplit(movePanel(tree, 'server', ROOT_TARGET, 'bottom'));
    expect(next.dir).toBe('column');
    expect(next.sizes).toEqual([0.76, 0.24]);
    expect(panelsOf(next.children[1])).toEqual(['server']);
    expect(panelsOf(next)).toHaveLength(5);

    expect(movePanel(tree, 'server', ROOT_TARGET, 'center')).toBe(tree);
    expect(movePanel(tree, 'server', 'n0-gone', 'left')).toBe(tree);
    expect(movePanel(tree, 'preview', groupsOf(tree)[0].id, 'center')).toBe(tree);
  });
});

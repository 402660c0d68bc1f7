import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setWindowLabel } from '../../../testing/fake-host';
import { PanelRegistry } from '../panel-registry';
import { EXPLORER_DOCK, TORNEL_DOCK } from './dock-config';
import { demoPanels } from './dock-demo';
import { DOCK_PRESETS } from './dock-presets';
import { ASIDE_WIDTH_KEY, DockLayout, TREE_WRITE_DELAY_MS, TornelDockLayout } from './dock-service';
import { group, split, type LayoutNode, type SplitNode } from './layout-node';
import { groupOfPanel, panelsOf, sameShape } from './layout-queries';
import { isValidTree } from './layout-validation';

const CLASSIC = DOCK_PRESETS[0];
const MINIMAL = DOCK_PRESETS[4];

function store(tree: unknown, version: unknown = 1, key = 'velmar:dock'): void {
  localStorage.setItem(key, JSON.stringify({ version, tree }));
}

function dock(): DockLayout {
  return TestBed.inject(DockLayout);
}

function stored(key = 'velmar:dock'): { version: number; tree: LayoutNode } | null {
  const text = localStorage.getItem(key);
  return text === null ? null : JSON.parse(text);
}

/** Areas provide these panels; every panel of both docks unless told. */
function provide(ids: readonly string[] = [...EXPLORER_DOCK.panels, ...TORNEL_DOCK.panels]): () => void {
  return TestBed.inject(PanelRegistry).register(demoPanels(ids));
}

describe('DockLayout', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    provide();
  });
  afterEach(() => vi.useRealTimers());

  describe('presets and loading', () => {
    it('builds five valid presets with fresh ids each time, and starts on "Classique"', () => {
      for (const preset of DOCK_PRESETS) {
        expect(isValidTree(preset.build(), EXPLORER_DOCK.panels, 'server'), preset.label).toBe(true);
        expect(preset.build().id).not.toBe(preset.build().id);
      }
      const service = dock();
      expect(sameShape(service.tree(), CLASSIC.build())).toBe(true);
      expect(service.currentPreset()).toBe(CLASSIC);
      expect(service.activePanels()).toEqual(['local', 'tree', 'server', 'preview', 'transfers']);
      expect(service.closedPanels()).toEqual(['modules', 'search', 'trash', 'favorites', 'server2', 'terminal2']);
    });

    it('keeps a valid stored tree as it was', () => {
      const tree = split('row', [
        [group(['server', 'journal'], 'journal'), 0.7],
        [group(['local']), 0.3],
      ]);
      store(tree);
      const service = dock();
      expect(service.tree()).toEqual(tree);
      expect(service.currentPreset()).toBeNull();
    });

    it.each<[string, () => void]>([
      [
        'an unknown panel',
        () =>
          store(
            split('row', [
              [group(['server']), 0.5],
              [group(['nope']), 0.5],
            ]),
          ),
      ],
      [
        'a panel twice',
        () =>
          store(
            split('row', [
              [group(['server']), 0.5],
              [group(['local', 'server']), 0.5],
            ]),
          ),
      ],
      [
        'a node id twice',
        () =>
          store(
            split('row', [
              [{ ...group(['server']), id: 'same' }, 0.5],
              [{ ...group(['local']), id: 'same' }, 0.5],
            ]),
          ),
      ],
      ['a split with one child', () => store({ ...split('row', [[group(['server']), 1]]) })],
      [
        'no server panel',
        () =>
          store(
            split('row', [
              [group(['local']), 0.5],
              [group(['tree']), 0.5],
            ]),
          ),
      ],
      ['an active tab outside the group', () => store(group(['server'], 'local'))],
      ['an empty group', () => store({ kind: 'group', id: 'x', panels: [], active: 'server' })],
      [
        'sizes of the wrong length',
        () =>
          store({
            ...split('row', [
              [group(['server']), 0.5],
              [group(['local']), 0.5],
            ]),
            sizes: [1],
          }),
      ],
      [
        'a share that is not a number',
        () =>
          store({
            ...split('row', [
              [group(['server']), 0.5],
              [group(['local']), 0.5],
            ]),
            sizes: ['a', 0.5],
          }),
      ],
      ['another version', () => store(group(['server']), 2)],
      ['text that is not JSON', () => localStorage.setItem('velmar:dock', '{tree')],
    ])('loads the default tree instead of a stored tree with %s', (_, prepare) => {
      prepare();
      expect(sameShape(dock().tree(), CLASSIC.build())).toBe(true);
    });

    it('lets the server panel be closed, stores that, and refuses the stored tree at the next start', () => {
      const service = dock();
      service.closePanel('server');
      expect(service.openPanels()).not.toContain('server');
      vi.advanceTimersByTime(TREE_WRITE_DELAY_MS);
      expect(panelsOf(stored()!.tree)).not.toContain('server');

      TestBed.resetTestingModule();
      expect(sameShape(dock().tree(), CLASSIC.build())).toBe(true);
    });

    it('stores per window: the key itself in main, followed by "::" and the label elsewhere', () => {
      setWindowLabel('w2');
      dock().closePanel('preview');
      vi.advanceTimersByTime(TREE_WRITE_DELAY_MS);
      expect(stored()).toBeNull();
      expect(panelsOf(stored('velmar:dock::w2')!.tree)).not.toContain('preview');
    });

    it('gives the Tornel screen its own key, panels and default tree', () => {
      const tornel = TestBed.inject(TornelDockLayout);
      expect(tornel.openPanels()).toEqual(['tornelServer', 'tornelDeck', 'tornelOutput', 'tornelShell', 'tornelRuns']);
      tornel.closePanel('tornelRuns');
      vi.advanceTimersByTime(TREE_WRITE_DELAY_MS);
      expect(stored('velmar:dock-tornel')).not.toBeNull();
      expect(stored()).toBeNull();
    });
  });

  describe('storing', () => {
    it('writes 300 ms after the last change, and not at all while persisting is suspended', () => {
      const service = dock();
      service.closePanel('preview');
      vi.advanceTimersByTime(200);
      service.closePanel('tree');
      vi.advanceTimersByTime(200);
      expect(stored()).toBeNull();
      vi.advanceTimersByTime(100);
      expect(stored()).toEqual({ version: 1, tree: service.tree() });

      localStorage.clear();
      service.setPersisting(false);
      service.applyLayout(MINIMAL);
      vi.advanceTimersByTime(1000);
      expect(stored()).toBeNull();
      service.setPersisting(true);
      vi.advanceTimersByTime(TREE_WRITE_DELAY_MS);
      expect(sameShape(stored()!.tree, MINIMAL.build())).toBe(true);

      // A pause with no change stores nothing; a change still waiting when the pause begins is stored at once.
      localStorage.clear();
      service.setPersisting(false);
      service.setPersisting(true);
      vi.advanceTimersByTime(1000);
      expect(stored()).toBeNull();
      service.reset();
      service.setPersisting(false);
      expect(stored()).toEqual({ version: 1, tree: service.tree() });
    });

    it('writes the hidden edges at once and keeps only known edges when reading them', () => {
      localStorage.setItem('velmar:dock:hidden', JSON.stringify(['right', 'top', 'bottom', 3]));
      const service = dock();
      expect([...service.hiddenEdges()].sort()).toEqual(['bottom', 'right']);
      service.toggleEdge('left');
      expect(JSON.parse(localStorage.getItem('velmar:dock:hidden')!)).toEqual(['left', 'right', 'bottom']);
    });
  });

  describe('opening and closing', () => {
    it('opens a closed panel at its home: bottom panels join the bottom group, others wrap the dock', () => {
      const service = dock();
      service.closePanel('terminal');
      service.openPanel('terminal');
      const bottom = groupOfPanel(service.tree(), 'transfers')!;
      expect(bottom.panels).toEqual(['transfers', 'journal', 'logs', 'terminal']);
      expect(bottom.active).toBe('terminal');

      service.openPanel('favorites');
      const root = service.tree() as SplitNode;
      expect(root.dir).toBe('row');
      expect(root.sizes).toEqual([0.14, 0.86]);
      expect(panelsOf(root.children[0])).toEqual(['favorites']);

      service.openPanel('modules');
      const right = service.tree() as SplitNode;
      expect(right.sizes).toEqual([0.76, 0.24]);
      expect(panelsOf(right.children[1])).toEqual(['modules']);
    });

    it('opens beside another panel when that one is open, else at home', () => {
      const service = dock();
      service.openBeside('server2', 'server', 'right');
      const row = service.tree() as SplitNode;
      const inner = row.children[0] as SplitNode;
      expect(inner.children.map((child) => panelsOf(child))).toEqual([
        ['local', 'tree'],
        ['server'],
        ['server2'],
        ['preview'],
      ]);
      expect(inner.sizes).toEqual([0.24, 0.26, 0.26, 0.24]);

      service.openBeside('terminal2', 'nothing-open', 'right');
      expect(groupOfPanel(service.tree(), 'terminal2')!.panels).toContain('transfers');
    });

    it('gives a split back exactly the sizes from before it, however many times it is made and undone', () => {
      const service = dock();
      const sizesOf = (tree: LayoutNode): unknown =>
        tree.kind === 'group' ? panelsOf(tree) : { sizes: tree.sizes, children: tree.children.map(sizesOf) };
      const before = sizesOf(service.tree());
      for (let cycle = 0; cycle < 5; cycle++) {
        service.openBeside('server2', 'server', 'right');
        service.closePanel('server2');
      }
      expect(sizesOf(service.tree())).toEqual(before);

      // A tab dropped on a group's side and closed again gives that group its room back too.
      const preview = groupOfPanel(service.tree(), 'preview')!;
      service.movePanel('journal', preview.id, 'left');
      service.closePanel('journal');
      const row = (service.tree() as SplitNode).children[0] as SplitNode;
      expect(row.sizes).toEqual([0.24, 0.52, 0.24]);
    });

    it('never closes the last panel', () => {
      const service = dock();
      service.applyLayout(MINIMAL);
      service.closePanel('local');
      const tree = service.tree();
      service.closePanel('server');
      expect(service.tree()).toBe(tree);
      expect(service.openPanels()).toEqual(['server']);
    });

    it('drops a dragged tab where the drag ended only when committed with a target', () => {
      const service = dock();
      const bottom = groupOfPanel(service.tree(), 'transfers')!;
      service.beginDrag('preview', groupOfPanel(service.tree(), 'preview')!.id, 10, 10);
      service.setDropTarget({ groupId: bottom.id, zone: 'center', index: 0 });
      service.endDrag(false);
      expect(groupOfPanel(service.tree(), 'preview')!.id).not.toBe(bottom.id);

      service.beginDrag('preview', groupOfPanel(service.tree(), 'preview')!.id, 10, 10);
      service.updateDrag(40, 50);
      expect(service.drag()).toMatchObject({ x: 40, y: 50 });
      service.setDropTarget({ groupId: bottom.id, zone: 'center', index: 0 });
      service.endDrag(true);
      expect(service.drag()).toBeNull();
      expect(service.dropTarget()).toBeNull();
      expect(groupOfPanel(service.tree(), 'preview')!.panels[0]).toBe('preview');
    });
  });

  describe('hidden edges', () => {
    it('on "Classique", hides the local/tree column, the preview group and the bottom group', () => {
      const service = dock();
      for (const edge of ['left', 'right', 'bottom'] as const) {
        expect(service.canToggleEdge(edge)).toBe(true);
        service.toggleEdge(edge);
      }
      expect(service.activePanels()).toEqual(['server']);
    });

    it('on "Épuré", only the left edge can be hidden, and the shortcuts follow', () => {
      const service = dock();
      service.applyLayout(MINIMAL);
      const shortcuts = service.edgeShortcuts((key) => key);
      expect(shortcuts.map((entry) => [entry.keys, entry.when!()])).toEqual([
        ['mod+b', true],
        ['mod+j', false],
        ['mod+l', false],
      ]);
      shortcuts[1].run();
      expect(service.hiddenEdges().size).toBe(0);
      shortcuts[0].run();
      expect(service.activePanels()).toEqual(['server']);
    });

    it('reveals the bottom edge when its panel is focused, but not when a closed panel opens into it', () => {
      const service = dock();
      service.toggleEdge('bottom');
      service.closePanel('logs');
      service.openPanel('logs');
      expect(service.hiddenEdges().has('bottom')).toBe(true);
      expect(service.activePanels()).not.toContain('logs');

      service.focusPanel('terminal');
      expect(service.hiddenEdges().has('bottom')).toBe(false);
      expect(service.activePanels()).toContain('terminal');
    });

    it('recomputes the hidden node from the current tree', () => {
      const service = dock();
      service.toggleEdge('right');
      expect(service.activePanels()).not.toContain('preview');
      service.applyLayout(DOCK_PRESETS[3]); // "Terminal": the right edge is now the terminal group
      expect(service.activePanels()).toEqual(['server', 'transfers']);
    });
  });

  describe('resizing', () => {
    function twoColumns(service: DockLayout): SplitNode {
      service.applyLayout(MINIMAL);
      return service.tree() as SplitNode;
    }

    it('stops at 48 px worth of share and lists the side under 96 px as about to close', () => {
      const service = dock();
      const row = twoColumns(service);
      service.resizeSplit(row.id, 0, [0.5, 0.5], -0.45, 400);
      const sizes = (service.tree() as SplitNode).sizes;
      expect(sizes[0]).toBeCloseTo(0.12);
      expect(sizes[1]).toBeCloseTo(0.88);
      expect([...service.nearCollapse()]).toEqual(['local']);

      service.collapseIfTiny(row.id, 400);
      expect(service.nearCollapse().size).toBe(0);
      expect(service.openPanels()).toEqual(['server']);
    });

    it('keeps a side of 100 px, and uses a minimum of 0.08 and no collapse when the size is unknown', () => {
      const service = dock();
      const row = twoColumns(service);
      service.resizeSplit(row.id, 0, [0.5, 0.5], -0.25, 400);
      expect(service.nearCollapse().size).toBe(0);
      service.collapseIfTiny(row.id, 400);
      expect(service.openPanels()).toEqual(['local', 'server']);

      const again = service.tree() as SplitNode;
      service.resizeSplit(again.id, 0, [0.5, 0.5], -0.49, null);
      expect((service.tree() as SplitNode).sizes[0]).toBeCloseTo(0.08);
      service.collapseIfTiny(again.id, null);
      expect(service.openPanels()).toEqual(['local', 'server']);
    });

    it('stops collapsing short of the last panel', () => {
      const service = dock();
      const row = twoColumns(service);
      service.resizeSplit(row.id, 0, [0.5, 0.5], 0, 100); // both sides 50 px
      service.collapseIfTiny(row.id, 100);
      expect(service.openPanels()).toEqual(['server']);
    });
  });

  describe('side columns', () => {
    it('reads a stored width only within 240–640 and marks a side column opening for 440 ms', () => {
      localStorage.setItem(ASIDE_WIDTH_KEY, '900');
      const service = dock();
      expect(service.asideWidth()).toBe(320);
      service.setAsideWidth(700.4, true);
      expect(localStorage.getItem(ASIDE_WIDTH_KEY)).toBe('640');

      service.setAsides(new Map([['terminal', { name: 'git', open: true }]]));
      expect(service.asideMoving()).toBe(true);
      vi.advanceTimersByTime(439);
      expect(service.asideMoving()).toBe(true);
      vi.advanceTimersByTime(1);
      expect(service.asideMoving()).toBe(false);
      service.setAsides(new Map());
      expect(service.asideMoving()).toBe(false);
    });
  });
});

describe('DockLayout over panels no area provides yet', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const EXPLORER_NOW = ['local', 'tree', 'server', 'server2', 'favorites', 'journal', 'transfers'];

  it('keeps them in the layout and its store, but counts only the drawn ones as seen', () => {
    provide(EXPLORER_NOW);
    const service = dock();
    expect(sameShape(service.tree(), CLASSIC.build())).toBe(true);
    expect(service.activePanels()).toEqual(['local', 'tree', 'server', 'transfers']);
    expect(service.drawnPanels()).toEqual(['local', 'tree', 'server', 'transfers', 'journal']);
    const preview = groupOfPanel(service.tree(), 'preview')!;
    expect([...service.absentNodes()]).toEqual([preview.id]);
    expect(service.undrawnNodes().has(preview.id)).toBe(true);

    service.activate(groupOfPanel(service.tree(), 'journal')!.id, 'journal');
    vi.advanceTimersByTime(TREE_WRITE_DELAY_MS);
    const written = stored()!;
    expect(panelsOf(written.tree)).toEqual(panelsOf(CLASSIC.build()));
    expect(isValidTree(written.tree, EXPLORER_DOCK.panels, 'server')).toBe(true);
  });

  it('shows a group’s first drawn tab while its active one is missing, and the active one once it comes', () => {
    const tree = split('row', [
      [group(['server']), 0.6],
      [group(['terminal', 'journal', 'search'], 'terminal'), 0.4],
    ]);
    store(tree);
    provide(EXPLORER_NOW);
    const service = dock();
    expect(service.tree()).toEqual(tree);
    const bottom = groupOfPanel(service.tree(), 'journal')!;
    expect(service.shownTab(bottom)).toBe('journal');
    expect(service.activePanels()).toEqual(['server', 'journal']);

    provide(['terminal']);
    expect(service.shownTab(bottom)).toBe('terminal');
    expect(service.activePanels()).toEqual(['server', 'terminal']);
  });

  it('hides no edge that draws nothing, and never closes the last panel drawn', () => {
    provide(EXPLORER_NOW);
    const service = dock();
    expect(service.canToggleEdge('right')).toBe(false);
    service.toggleEdge('right');
    expect(service.hiddenEdges().size).toBe(0);
    expect(service.canToggleEdge('left')).toBe(true);
    expect(service.canToggleEdge('bottom')).toBe(true);

    service.restoreTree(
      split('row', [
        [group(['server']), 0.5],
        [group(['terminal']), 0.5],
      ]),
    );
    service.closePanel('server');
    expect(service.openPanels()).toEqual(['server', 'terminal']);
    provide(['terminal']);
    service.closePanel('server');
    expect(service.openPanels()).toEqual(['terminal']);
  });

  it('stops a collapse short of the last panel drawn', () => {
    provide(EXPLORER_NOW);
    const service = dock();
    service.restoreTree(
      split('row', [
        [group(['server']), 0.5],
        [group(['logs']), 0.5],
      ]),
    );
    const row = service.tree() as SplitNode;
    service.resizeSplit(row.id, 0, [0.5, 0.5], 0, 100);
    service.collapseIfTiny(row.id, 100);
    expect(service.openPanels()).toEqual(['server', 'logs']);
  });
});

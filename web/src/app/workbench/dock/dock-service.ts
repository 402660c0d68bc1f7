// One dock of a window: its layout tree, hidden edges, side columns, the tab being dragged and the resize under way.
// The tree only changes through the operations here, each making a new tree; it is stored per window.
import { DestroyRef, Injectable, computed, inject, signal, type Signal, type WritableSignal } from '@angular/core';
import { PageStorage } from '../../core/storage/page-storage';
import { windowScopedKey } from '../../core/window';
import type { ShortcutEntry } from '../../core/shortcuts/shortcut-registry';
import { EXPLORER_DOCK, TORNEL_DOCK, type DockConfig } from './dock-config';
import { openFraction, panelInfo, type Edge } from './dock-panels';
import { DOCK_PRESETS, type DockPreset } from './dock-presets';
import { absentNodeIds, shownTab } from './drawn-panels';
import { canHideEdge, edgeNode, hiddenNodeIds } from './layout-edges';
import {
  ROOT_TARGET,
  activate,
  insertBeside,
  insertIntoTabs,
  movePanel,
  removePanel,
  wrapRoot,
  type SideZone,
  type Zone,
} from './layout-edits';
import type { GroupNode, LayoutNode } from './layout-node';
import { containsPanel, findNode, groupOfPanel, groupsOf, panelsOf, sameShape, structureOf } from './layout-queries';
import { isValidTree } from './layout-validation';
import { isTiny, resizeShares } from './split-resize';
import { PanelRegistry } from '../panel-registry';

export interface PanelIdentity {
  readonly tint: string;
  readonly name: string;
  readonly side: 'left' | 'right';
}

export interface PanelAside {
  readonly name: string;
  readonly open: boolean;
}

export interface TabDrag {
  readonly panel: string;
  readonly fromGroup: string;
  readonly x: number;
  readonly y: number;
}

export interface DropTarget {
  /** A group id, or `ROOT_TARGET` for the whole dock. */
  readonly groupId: string;
  readonly zone: Zone;
  /** Only for an insertion into a tab strip. */
  readonly index?: number;
}

export const EDGES: readonly Edge[] = ['left', 'right', 'bottom'];
export const ASIDE_WIDTH_KEY = 'velmar:dock-aside-width';
export const ASIDE_WIDTH_MIN = 240;
export const ASIDE_WIDTH_MAX = 640;
export const ASIDE_WIDTH_DEFAULT = 320;
export const ASIDE_MOVE_MS = 440;
export const TREE_WRITE_DELAY_MS = 300;
export const STORED_VERSION = 1;

const EDGE_SHORTCUTS: readonly { edge: Edge; keys: string; label: string }[] = [
  { edge: 'left', keys: 'mod+b', label: 'workbench.shortcuts.toggleLeft' },
  { edge: 'bottom', keys: 'mod+j', label: 'workbench.shortcuts.toggleBottom' },
  { edge: 'right', keys: 'mod+l', label: 'workbench.shortcuts.toggleRight' },
];

function readAsideWidth(text: string | null): number {
  const width = text === null ? NaN : Number(text);
  return Number.isFinite(width) && width >= ASIDE_WIDTH_MIN && width <= ASIDE_WIDTH_MAX ? width : ASIDE_WIDTH_DEFAULT;
}

export class DockService {
  readonly config: DockConfig;
  readonly #storage = inject(PageStorage);
  readonly #registry = inject(PanelRegistry);
  readonly #key: string;
  readonly #hiddenKey: string;

  readonly #tree: WritableSignal<LayoutNode>;
  readonly #hidden: WritableSignal<ReadonlySet<Edge>>;
  readonly #identities = signal<ReadonlyMap<string, PanelIdentity>>(new Map());
  readonly #asides = signal<ReadonlyMap<string, PanelAside>>(new Map());
  readonly #asideWidth: WritableSignal<number>;
  readonly #asideMoving = signal(false);
  readonly #resizing = signal(false);
  readonly #persisting = signal(true);
  #treeAtPause: LayoutNode | null = null;
  readonly #drag = signal<TabDrag | null>(null);
  readonly #dropTarget = signal<DropTarget | null>(null);
  readonly #nearCollapse = signal<ReadonlySet<string>>(new Set());
  #writeTimer: ReturnType<typeof setTimeout> | null = null;
  /** Panel → the group it was opened beside, which gets its room back when it goes. */
  readonly #lenders = new Map<string, string>();
  #asideTimer: ReturnType<typeof setTimeout> | null = null;

  readonly tree: Signal<LayoutNode>;
  readonly hiddenEdges: Signal<ReadonlySet<Edge>>;
  readonly identities = this.#identities.asReadonly();
  readonly asides = this.#asides.asReadonly();
  /** Pixels, shared by every side column and every window. */
  readonly asideWidth: Signal<number>;
  /** True for a short while after a side column opened or closed; panels that measure themselves wait. */
  readonly asideMoving = this.#asideMoving.asReadonly();
  /** A split or side handle is being dragged. */
  readonly resizing = this.#resizing.asReadonly();
  readonly persisting = this.#persisting.asReadonly();
  readonly drag = this.#drag.asReadonly();
  readonly dropTarget = this.#dropTarget.asReadonly();
  /** Panels that would close if the resize under way ended now. */
  readonly nearCollapse = this.#nearCollapse.asReadonly();

  readonly groups = computed(() => groupsOf(this.tree()));
  readonly openPanels = computed(() => panelsOf(this.tree()));
  readonly closedPanels = computed(() => {
    const open = new Set(this.openPanels());
    return this.config.panels.filter((panel) => !open.has(panel));
  });
  readonly hiddenNodes = computed(() => hiddenNodeIds(this.tree(), this.hiddenEdges(), this.config.required));
  /** Open panels that an area provides, the ones drawn. */
  readonly drawnPanels = computed(() => this.openPanels().filter(this.provided));
  /** Nodes holding no panel an area provides: kept in the layout, drawn as nothing. */
  readonly absentNodes = computed(() => absentNodeIds(this.tree(), this.provided));
  /** Nodes drawn with no room: hidden by an edge, or with nothing to draw. */
  readonly undrawnNodes = computed<ReadonlySet<string>>(() => new Set([...this.hiddenNodes(), ...this.absentNodes()]));
  /** The panels the user can see: the tab shown by every group that no hidden edge takes away. */
  readonly activePanels = computed(() => {
    const undrawn = this.undrawnNodes();
    const visible: string[] = [];
    const walk = (node: LayoutNode) => {
      if (undrawn.has(node.id)) return;
      if (node.kind === 'group') visible.push(this.shownTab(node)!);
      else node.children.forEach(walk);
    };
    walk(this.tree());
    return visible;
  });
  readonly structure = computed(() => structureOf(this.tree()));
  readonly layouts: readonly DockPreset[] = DOCK_PRESETS;
  /** The preset whose shape the tree has, if any. */
  readonly currentPreset = computed(() => {
    const tree = this.tree();
    return this.layouts.find((preset) => sameShape(preset.build(), tree)) ?? null;
  });

  constructor(config: DockConfig) {
    this.config = config;
    this.#key = windowScopedKey(config.storageKey);
    this.#hiddenKey = `${this.#key}:hidden`;
    this.#tree = signal(this.#loadTree());
    this.#hidden = signal(this.#loadHidden());
    this.#asideWidth = signal(readAsideWidth(this.#storage.read(ASIDE_WIDTH_KEY)));
    this.tree = this.#tree.asReadonly();
    this.hiddenEdges = this.#hidden.asReadonly();
    this.asideWidth = this.#asideWidth.asReadonly();
    // A layout changed just before the dock goes is still stored, and no timer outlives it.
    inject(DestroyRef).onDestroy(() => {
      if (this.#asideTimer !== null) clearTimeout(this.#asideTimer);
      this.#asideTimer = null;
      if (this.#writeTimer !== null) this.#writeTree();
    });
  }

  // ---- panels ------------------------------------------------------------------------------------------------------

  /** An area provides the panel: it is drawn. One that none provides stays where the layout puts it, unseen. */
  readonly provided = (panel: string): boolean => this.#registry.panels().has(panel);

  /** The tab the group shows: its active one, or its first drawn one while the active one is not provided. */
  shownTab(group: GroupNode): string | null {
    return shownTab(group, this.provided);
  }

  activate(groupId: string, panel: string): void {
    this.#setTree(activate(this.tree(), groupId, panel));
  }

  /** Activates the panel where it is and shows its edge again; nothing when it is not open. */
  focusPanel(panel: string): void {
    const holder = groupOfPanel(this.tree(), panel);
    if (!holder) return;
    this.activate(holder.id, panel);
    this.reveal(panel);
  }

  /** Focuses the panel when open; else adds it at its home. */
  openPanel(panel: string): void {
    if (containsPanel(this.tree(), panel)) {
      this.focusPanel(panel);
      return;
    }
    if (!this.config.panels.includes(panel)) return;
    const tree = this.tree();
    const home = panelInfo(panel).home;
    if (home === 'bottom') {
      const bottom = groupsOf(tree).find((group) => group.panels.some((id) => panelInfo(id).home === 'bottom'));
      if (bottom) {
        this.#setTree(insertIntoTabs(tree, bottom.id, panel));
        return;
      }
    }
    this.#setTree(wrapRoot(tree, panel, home, openFraction(panel)));
  }

  /** Opens the panel next to the group of another one when that one is open. */
  openBeside(panel: string, other: string, zone: SideZone): void {
    if (containsPanel(this.tree(), panel)) {
      this.focusPanel(panel);
      return;
    }
    const holder = groupOfPanel(this.tree(), other);
    if (!holder || !this.config.panels.includes(panel)) {
      this.openPanel(panel);
      return;
    }
    this.#setTree(insertBeside(this.tree(), holder.id, panel, zone));
    this.#lenders.set(panel, holder.id);
  }

  /** Refused for the last panel of the dock, and for the last one drawn. */
  closePanel(panel: string): void {
    const rest = this.#without(this.tree(), panel);
    if (rest) this.#setTree(rest);
  }

  /**
   * The tree without the panel; null when nothing would be left, or nothing drawn where something was. The group it
   * was opened beside takes its room back.
   */
  #without(tree: LayoutNode, panel: string): LayoutNode | null {
    const rest = removePanel(tree, panel, this.#lenders.get(panel));
    if (rest) this.#lenders.delete(panel);
    if (!rest) return null;
    const drawn = (node: LayoutNode) => panelsOf(node).some(this.provided);
    return drawn(rest) || !drawn(tree) ? rest : null;
  }

  movePanel(panel: string, targetId: string, zone: Zone, index?: number): void {
    const before = this.tree();
    const after = movePanel(before, panel, targetId, zone, index);
    if (after === before) return;
    // Dropped on a group's side: that group lent it the room, as for a panel opened beside it.
    if (zone !== 'center' && targetId !== ROOT_TARGET) this.#lenders.set(panel, targetId);
    else this.#lenders.delete(panel);
    this.#setTree(after);
  }

  // ---- resizing ----------------------------------------------------------------------------------------------------

  setResizing(flag: boolean): void {
    this.#resizing.set(flag);
  }

  /** One move of the handle between child `index` and the next; `delta` is in share units. */
  resizeSplit(splitId: string, index: number, start: readonly number[], delta: number, pxPerUnit: number | null): void {
    const node = findNode(this.tree(), splitId);
    if (!node || node.kind !== 'split' || start.length !== node.children.length) return;
    const sizes = resizeShares(start, index, delta, pxPerUnit);
    const near = new Set<string>();
    for (const at of [index, index + 1]) {
      if (node.children[at] && isTiny(sizes[at], pxPerUnit)) panelsOf(node.children[at]).forEach((p) => near.add(p));
    }
    this.#nearCollapse.set(near);
    this.#setTree(this.#withSizes(splitId, sizes));
  }

  /** On release: closes every panel of the split's children that ended up under the collapse size. */
  collapseIfTiny(splitId: string, pxPerUnit: number | null): void {
    this.#nearCollapse.set(new Set());
    const node = findNode(this.tree(), splitId);
    if (!node || node.kind !== 'split') return;
    const doomed = node.children.filter((_, index) => isTiny(node.sizes[index], pxPerUnit)).flatMap(panelsOf);
    let tree = this.tree();
    for (const panel of doomed) {
      const rest = this.#without(tree, panel);
      if (!rest) break;
      tree = rest;
    }
    this.#setTree(tree);
  }

  #withSizes(splitId: string, sizes: readonly number[]): LayoutNode {
    const replace = (node: LayoutNode): LayoutNode => {
      if (node.id === splitId && node.kind === 'split') return { ...node, sizes: [...sizes] };
      if (node.kind === 'group' || !findNode(node, splitId)) return node;
      return { ...node, children: node.children.map(replace) };
    };
    return replace(this.tree());
  }

  // ---- whole layouts -----------------------------------------------------------------------------------------------

  /** The default tree; hidden edges stay as they are. */
  reset(): void {
    this.#setTree(this.config.defaultTree());
  }

  applyLayout(preset: DockPreset): void {
    this.#setTree(preset.build());
  }

  /** Any tree, as a preview's undo gives it back. */
  restoreTree(tree: LayoutNode): void {
    this.#setTree(tree);
  }

  /** While false, changes are not stored; turning it back on stores the tree if it changed meanwhile. */
  setPersisting(flag: boolean): void {
    if (this.#persisting() === flag) return;
    this.#persisting.set(flag);
    if (flag) {
      if (this.tree() !== this.#treeAtPause) this.#scheduleWrite();
      this.#treeAtPause = null;
    } else {
      // A change made just before the pause is the user's, not the preview's: it is stored now.
      if (this.#writeTimer !== null) this.#writeTree();
      this.#treeAtPause = this.tree();
    }
  }

  // ---- tab drag ----------------------------------------------------------------------------------------------------

  beginDrag(panel: string, groupId: string, x: number, y: number): void {
    this.#drag.set({ panel, fromGroup: groupId, x, y });
    this.#dropTarget.set(null);
  }

  updateDrag(x: number, y: number): void {
    const drag = this.#drag();
    if (drag) this.#drag.set({ ...drag, x, y });
  }

  setDropTarget(target: DropTarget | null): void {
    if (this.#drag()) this.#dropTarget.set(target);
  }

  /** Ends the drag; with `commit`, drops the tab on the target when there is one. */
  endDrag(commit: boolean): void {
    const drag = this.#drag();
    const target = this.#dropTarget();
    this.#drag.set(null);
    this.#dropTarget.set(null);
    if (commit && drag && target) this.movePanel(drag.panel, target.groupId, target.zone, target.index);
  }

  // ---- hidden edges ------------------------------------------------------------------------------------------------

  /** An edge with nothing drawn at it has nothing to hide. */
  canToggleEdge(edge: Edge): boolean {
    if (this.hiddenEdges().has(edge)) return true;
    const tree = this.tree();
    const node = edgeNode(tree, edge, this.config.required);
    return canHideEdge(tree, edge, this.config.required) && node !== null && !this.absentNodes().has(node.id);
  }

  toggleEdge(edge: Edge): void {
    if (!this.canToggleEdge(edge)) return;
    const next = new Set(this.hiddenEdges());
    if (next.has(edge)) next.delete(edge);
    else next.add(edge);
    this.#setHidden(next);
  }

  /** Shows again every hidden edge that holds the panel. */
  reveal(panel: string): void {
    const tree = this.tree();
    const hidden = this.hiddenEdges();
    const next = new Set(
      [...hidden].filter((edge) => {
        const node = edgeNode(tree, edge, this.config.required);
        return !(node && containsPanel(node, panel));
      }),
    );
    if (next.size !== hidden.size) this.#setHidden(next);
  }

  /** The three edge keys for the shortcut registry. */
  edgeShortcuts(t: (key: string) => string): ShortcutEntry[] {
    return EDGE_SHORTCUTS.map(({ edge, keys, label }) => ({
      keys,
      label: () => t(label),
      group: 'workbench.shortcutGroups.panels',
      when: () => this.canToggleEdge(edge),
      run: () => this.toggleEdge(edge),
    }));
  }

  // ---- identities and side columns ---------------------------------------------------------------------------------

  setIdentities(map: ReadonlyMap<string, PanelIdentity>): void {
    this.#identities.set(new Map(map));
  }

  setAsides(map: ReadonlyMap<string, PanelAside>): void {
    const before = this.#asides();
    const moved = [...map].some(([panel, aside]) => (before.get(panel)?.open ?? false) !== aside.open);
    this.#asides.set(new Map(map));
    if (!moved) return;
    this.#asideMoving.set(true);
    if (this.#asideTimer !== null) clearTimeout(this.#asideTimer);
    this.#asideTimer = setTimeout(() => {
      this.#asideTimer = null;
      this.#asideMoving.set(false);
    }, ASIDE_MOVE_MS);
  }

  /** Kept within 240–640 px; stored (for every window) when `store` is true. */
  setAsideWidth(px: number, store: boolean): void {
    if (!Number.isFinite(px)) return;
    const width = Math.round(Math.max(ASIDE_WIDTH_MIN, Math.min(ASIDE_WIDTH_MAX, px)));
    this.#asideWidth.set(width);
    if (store) this.#storage.write(ASIDE_WIDTH_KEY, String(width));
  }

  // ---- storage -----------------------------------------------------------------------------------------------------

  #setTree(next: LayoutNode): void {
    if (next === this.tree()) return;
    this.#tree.set(next);
    if (this.#persisting()) this.#scheduleWrite();
  }

  #setHidden(next: ReadonlySet<Edge>): void {
    this.#hidden.set(next);
    this.#storage.write(this.#hiddenKey, JSON.stringify(EDGES.filter((edge) => next.has(edge))));
  }

  #scheduleWrite(): void {
    this.#cancelWrite();
    this.#writeTimer = setTimeout(() => this.#writeTree(), TREE_WRITE_DELAY_MS);
  }

  #writeTree(): void {
    this.#cancelWrite();
    this.#storage.write(this.#key, JSON.stringify({ version: STORED_VERSION, tree: this.tree() }));
  }

  #cancelWrite(): void {
    if (this.#writeTimer === null) return;
    clearTimeout(this.#writeTimer);
    this.#writeTimer = null;
  }

  #loadTree(): LayoutNode {
    const text = this.#storage.read(this.#key);
    if (text !== null) {
      try {
        const record = JSON.parse(text) as { version?: unknown; tree?: unknown } | null;
        if (record?.version === STORED_VERSION && isValidTree(record.tree, this.config.panels, this.config.required)) {
          return record.tree;
        }
      } catch {
        // An unreadable record is a default layout, nothing more.
      }
    }
    return this.config.defaultTree();
  }

  #loadHidden(): ReadonlySet<Edge> {
    const text = this.#storage.read(this.#hiddenKey);
    if (text === null) return new Set();
    try {
      const list: unknown = JSON.parse(text);
      return new Set(Array.isArray(list) ? EDGES.filter((edge) => list.includes(edge)) : []);
    } catch {
      return new Set();
    }
  }
}

/** The explorer's dock, one per window. */
@Injectable({ providedIn: 'root' })
export class DockLayout extends DockService {
  constructor() {
    super(EXPLORER_DOCK);
  }
}

/** The Tornel screen's dock, one per window. */
@Injectable({ providedIn: 'root' })
export class TornelDockLayout extends DockService {
  constructor() {
    super(TORNEL_DOCK);
  }
}

export { ROOT_TARGET };

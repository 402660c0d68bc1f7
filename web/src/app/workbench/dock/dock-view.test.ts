import { TestBed, type ComponentFixture } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DockDemo, DockDemoPanel, demoPanels } from './dock-demo';
import { DOCK_PRESETS } from './dock-presets';
import { DockLayout } from './dock-service';
import { PanelRegistry } from '../panel-registry';
import { groupOfPanel, sameShape } from './layout-queries';
import { ScrollMemory } from './scroll-memory';

const CLASSIC_PANELS = ['local', 'tree', 'server', 'preview', 'transfers', 'journal', 'logs', 'terminal'];

type Rect = { left: number; top: number; width: number; height: number };

// jsdom lays nothing out: the boxes the drag measures are given per group id, the dock spans 800 × 600.
let groupBoxes = new Map<string, Rect>();

function stubLayout(): void {
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
    const id = this.getAttribute('data-dock-group');
    const box = this.hasAttribute('data-dock-root')
      ? { left: 0, top: 0, width: 800, height: 600 }
      : (id !== null && groupBoxes.get(id)) || { left: 0, top: 0, width: 0, height: 0 };
    return { ...box, x: box.left, y: box.top, right: box.left + box.width, bottom: box.top + box.height } as DOMRect;
  });
}

function pointer(type: string, target: EventTarget, x: number, y: number): void {
  target.dispatchEvent(new PointerEvent(type, { bubbles: true, button: 0, clientX: x, clientY: y }));
}

describe('the drawn dock', () => {
  let fixture: ComponentFixture<DockDemo>;
  let dock: DockLayout;

  beforeEach(async () => {
    groupBoxes = new Map();
    stubLayout();
    // The panels of the default layout; the closed ones are left for the areas still to come.
    TestBed.inject(PanelRegistry).register(demoPanels(CLASSIC_PANELS));
    fixture = TestBed.createComponent(DockDemo);
    dock = TestBed.inject(DockLayout);
    await fixture.whenStable();
  });

  afterEach(() => fixture.destroy());

  const host = () => fixture.nativeElement as HTMLElement;
  const panelElement = (panel: string) => host().querySelector<HTMLElement>(`[data-dock-panel="${panel}"]`)!;
  const slotOf = (panel: string) => panelElement(panel).parentElement!.getAttribute('data-dock-slot');
  const tab = (panel: string) => host().querySelector<HTMLElement>(`[data-dock-tab="${panel}"]`)!;

  it('puts every open panel into its group’s slot, shows the active one, and builds no closed one', () => {
    for (const group of dock.groups()) {
      for (const panel of group.panels) {
        expect(slotOf(panel), panel).toBe(group.id);
        expect(panelElement(panel).hasAttribute('data-dock-inactive')).toBe(panel !== group.active);
      }
    }
    expect(host().querySelector('[data-dock-panel="modules"]')).toBeNull();
  });

  it('moves a pane to another group as the same live component, with its selection and scroll intact', async () => {
    const demo = fixture.componentInstance;
    const before = demo.panelView('preview')!;
    const element = panelElement('preview');
    const scroller = element.querySelector<HTMLElement>('[data-demo-scroller]')!;
    before.selected.set(7);
    scroller.scrollTop = 120;
    scroller.dispatchEvent(new Event('scroll'));

    const bottom = groupOfPanel(dock.tree(), 'transfers')!;
    const previewGroup = groupOfPanel(dock.tree(), 'preview')!;
    dock.movePanel('preview', bottom.id, 'center', 0);
    await fixture.whenStable();

    // The preview's own group went away with its view; the pane did not.
    expect(host().querySelector(`[data-dock-group="${previewGroup.id}"]`)).toBeNull();
    expect(slotOf('preview')).toBe(bottom.id);
    expect(panelElement('preview')).toBe(element);
    expect(demo.panelView('preview')).toBe(before);
    expect(before.selected()).toBe(7);
    expect(scroller.scrollTop).toBe(120);
    expect(element.querySelector('.selected')?.textContent).toContain('7');

    dock.closePanel('preview');
    await fixture.whenStable();
    expect(panelElement('preview').parentElement!.hasAttribute('data-dock-hangar')).toBe(true);
    dock.openPanel('preview');
    await fixture.whenStable();
    expect(demo.panelView('preview')).toBe(before);
    expect(before.selected()).toBe(7);
  });

  it('drags a tab onto the middle of another group', async () => {
    const server = groupOfPanel(dock.tree(), 'server')!;
    groupBoxes.set(server.id, { left: 200, top: 0, width: 400, height: 400 });

    pointer('pointerdown', tab('preview'), 700, 10);
    pointer('pointermove', document, 703, 11);
    expect(dock.drag()).toBeNull();
    pointer('pointermove', document, 400, 200);
    expect(dock.drag()).toMatchObject({ panel: 'preview', x: 400, y: 200 });
    expect(dock.dropTarget()).toEqual({ groupId: server.id, zone: 'center' });
    await fixture.whenStable();
    expect(document.body.classList.contains('is-dock-dragging')).toBe(true);
    expect(host().querySelector('.dock-ghost')?.textContent).toContain('Aperçu');

    pointer('pointerup', document, 400, 200);
    await fixture.whenStable();
    expect(groupOfPanel(dock.tree(), 'preview')!.id).toBe(server.id);
    expect(slotOf('preview')).toBe(server.id);
    expect(document.body.classList.contains('is-dock-dragging')).toBe(false);
  });

  it('treats a press that moves 4 px as a click, and lets Escape cancel a drag', async () => {
    const tree = dock.tree();
    pointer('pointerdown', tab('journal'), 10, 500);
    pointer('pointermove', document, 14, 500);
    pointer('pointerup', document, 14, 500);
    tab('journal').click();
    expect(groupOfPanel(dock.tree(), 'journal')!.active).toBe('journal');
    expect(groupOfPanel(dock.tree(), 'journal')!.panels).toEqual(['transfers', 'journal', 'logs', 'terminal']);

    const server = groupOfPanel(dock.tree(), 'server')!;
    groupBoxes.set(server.id, { left: 200, top: 0, width: 400, height: 400 });
    const moved = dock.tree();
    pointer('pointerdown', tab('tree'), 50, 300);
    pointer('pointermove', document, 400, 200);
    expect(dock.dropTarget()).not.toBeNull();
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    pointer('pointerup', document, 400, 200);
    expect(dock.drag()).toBeNull();
    expect(dock.tree()).toBe(moved);
    expect(tree).not.toBe(moved);
  });

  it('closes the side a handle leaves under 96 px on release, and keeps one left at 100 px', async () => {
    dock.applyLayout(DOCK_PRESETS[4]);
    await fixture.whenStable();
    const splitElement = host().querySelector<HTMLElement>('[data-dock-split]')!;
    Object.defineProperty(splitElement, 'clientWidth', { value: 800 });
    const handle = () => host().querySelector<HTMLElement>('app-resize-handle')!;

    pointer('pointerdown', handle(), 400, 300);
    expect(dock.resizing()).toBe(true);
    pointer('pointermove', document, 100, 300);
    pointer('pointerup', document, 100, 300);
    expect(dock.resizing()).toBe(false);
    expect(dock.openPanels()).toEqual(['local', 'server']);

    pointer('pointerdown', handle(), 100, 300);
    pointer('pointermove', document, 90, 300);
    expect([...dock.nearCollapse()]).toEqual(['local']);
    await fixture.whenStable();
    expect(host().querySelector('.dock-group.near-collapse')).not.toBeNull();
    pointer('pointerup', document, 90, 300);
    await fixture.whenStable();
    expect(dock.openPanels()).toEqual(['server']);
    expect(slotOf('server')).toBe(dock.groups()[0].id);
  });

  it('labels a tab with its session’s name (transfers plainly while none run) and fills side columns', async () => {
    dock.setIdentities(new Map([['server', { tint: 'red', name: 'prod', side: 'left' as const }]]));
    dock.setAsides(new Map([['server', { name: 'git', open: true }]]));
    const aside = document.createElement('div');
    aside.setAttribute('data-dock-aside-panel', 'git');
    host().querySelector('[data-dock-hangar]')!.append(aside);
    await fixture.whenStable();
    expect(tab('server').textContent?.trim()).toBe('Serveur · prod');
    expect(tab('transfers').textContent?.trim()).toBe('Transferts');
    expect(aside.parentElement!.getAttribute('data-dock-aside')).toBe('git');

    dock.setAsides(new Map([['server', { name: 'git', open: false }]]));
    await fixture.whenStable();
    expect(aside.parentElement!.hasAttribute('data-dock-hangar')).toBe(true);
  });

  it('offers closing, reopening and resetting on a tab’s context menu', async () => {
    const { ContextMenuService } = await import('../../core/context-menu/context-menu.service');
    const menu = TestBed.inject(ContextMenuService);
    tab('preview').dispatchEvent(
      new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 5, clientY: 6 }),
    );
    let labels = menu.state()!.items.map((item) => item.label);
    expect(labels[0]).toBe('Fermer « Aperçu »');
    // Only registered panels that apply are offered again.
    expect(labels.filter((label) => label.startsWith('Rouvrir'))).toEqual([]);
    const registry = TestBed.inject(PanelRegistry);
    const load = () => Promise.resolve(class {});
    registry.register([
      { id: 'modules', icon: 'layout-grid', home: 'right', load },
      { id: 'trash', icon: 'trash', home: 'bottom', applies: () => false, load },
    ]);
    tab('preview').dispatchEvent(
      new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 5, clientY: 6 }),
    );
    labels = menu.state()!.items.map((item) => item.label);
    expect(labels.filter((label) => label.startsWith('Rouvrir'))).toEqual(['Rouvrir : Modules']);
    expect(labels.at(-1)).toBe('Réinitialiser la disposition');
    menu.state()!.items[0].action!();
    expect(dock.openPanels()).not.toContain('preview');
  });
});

describe('a dock drawn from the registry', () => {
  let fixture: ComponentFixture<DockDemo> | null = null;
  let dock: DockLayout;
  let registry: PanelRegistry;
  const NOW = ['local', 'tree', 'server', 'transfers', 'journal'];

  beforeEach(() => {
    stubLayout();
    registry = TestBed.inject(PanelRegistry);
    dock = TestBed.inject(DockLayout);
  });

  afterEach(() => {
    fixture?.destroy();
    fixture = null;
  });

  async function draw(): Promise<HTMLElement> {
    fixture = TestBed.createComponent(DockDemo);
    await fixture.whenStable();
    return fixture.nativeElement as HTMLElement;
  }

  const nodeOfGroup = (host: HTMLElement, panel: string) =>
    host.querySelector(`[data-dock-group="${groupOfPanel(dock.tree(), panel)!.id}"]`)!.closest('app-dock-node')!;

  it('leaves out the tabs and groups of panels no area provides, keeps them in the layout, and draws them once provided', async () => {
    registry.register(demoPanels(NOW));
    const host = await draw();
    const tabs = () => [...host.querySelectorAll('[data-dock-tab]')].map((tab) => tab.getAttribute('data-dock-tab'));
    expect(tabs()).toEqual(NOW);
    expect(host.querySelector('[data-dock-panel="preview"], [data-dock-panel="logs"]')).toBeNull();
    expect(nodeOfGroup(host, 'preview').hasAttribute('data-dock-hidden')).toBe(true);
    expect(nodeOfGroup(host, 'server').hasAttribute('data-dock-hidden')).toBe(false);
    expect(groupOfPanel(dock.tree(), 'journal')!.panels).toEqual(['transfers', 'journal', 'logs', 'terminal']);
    expect(sameShape(dock.tree(), DOCK_PRESETS[0].build())).toBe(true);

    registry.register(demoPanels(['preview', 'terminal']));
    await fixture!.whenStable();
    expect(tabs()).toEqual([...NOW.slice(0, 3), 'preview', 'transfers', 'journal', 'terminal']);
    expect(nodeOfGroup(host, 'preview').hasAttribute('data-dock-hidden')).toBe(false);
    const preview = host.querySelector('[data-dock-panel="preview"]')!;
    expect(preview.parentElement!.getAttribute('data-dock-slot')).toBe(groupOfPanel(dock.tree(), 'preview')!.id);
  });

  it('builds a panel through its loader when the layout first holds it, keeps it, and drops it when its area goes', async () => {
    registry.register(demoPanels(NOW));
    const load = vi.fn(() => Promise.resolve(DockDemoPanel));
    const leave = registry.register([{ id: 'search', icon: 'search', home: 'right', load }]);
    const host = await draw();
    expect(load).not.toHaveBeenCalled();

    dock.openPanel('search');
    await fixture!.whenStable();
    expect(load).toHaveBeenCalledTimes(1);
    const element = host.querySelector('[data-dock-panel="search"]')!;
    expect(element.parentElement!.getAttribute('data-dock-slot')).toBe(groupOfPanel(dock.tree(), 'search')!.id);
    expect(fixture!.componentInstance.panelView('search')!.panel).toBe('search');

    dock.closePanel('search');
    await fixture!.whenStable();
    dock.openPanel('search');
    await fixture!.whenStable();
    expect(load).toHaveBeenCalledTimes(1);
    expect(host.querySelector('[data-dock-panel="search"]')).toBe(element);

    leave();
    await fixture!.whenStable();
    expect(host.querySelector('[data-dock-panel="search"]')).toBeNull();
    expect(fixture!.componentInstance.panelView('search')).toBeNull();
    expect(dock.openPanels()).toContain('search');
  });

  it('says so, once, when a panel cannot be loaded', async () => {
    registry.register(demoPanels(['local', 'tree', 'server', 'journal']));
    const load = vi.fn(() => Promise.reject(new Error('chunk missing')));
    registry.register([{ id: 'transfers', icon: 'arrow-down-up', home: 'bottom', load }]);
    const host = await draw();
    const { ToastCenter } = await import('../../core/toasts/toast-center');
    const toasts = TestBed.inject(ToastCenter).toasts();
    expect(toasts.map((toast) => [toast.kind, toast.message, toast.detail])).toEqual([
      ['error', 'Le panneau « Transferts » n’a pas pu être chargé', 'chunk missing'],
    ]);
    dock.activate(groupOfPanel(dock.tree(), 'journal')!.id, 'journal');
    await fixture!.whenStable();
    expect(load).toHaveBeenCalledTimes(1);
    expect(host.querySelector('[data-dock-panel="transfers"]')).toBeNull();
  });
});

describe('ScrollMemory', () => {
  it('puts back offsets the browser dropped when an element left the document', () => {
    const memory = new ScrollMemory(document);
    const panel = document.createElement('div');
    const list = document.createElement('ul');
    panel.append(list);
    document.body.append(panel);
    list.scrollTop = 300;
    list.dispatchEvent(new Event('scroll'));
    list.scrollTop = 0; // what a real engine does to a re-inserted element
    memory.restore(panel);
    expect(list.scrollTop).toBe(300);
    memory.stop();
    panel.remove();
  });
});

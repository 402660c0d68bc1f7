// One group of the dock: its tab strip (tabs, grip, close button), the slot its panels are moved into, an optional
// side column, and the marks of a drop or a collapse about to happen.
import { ChangeDetectionStrategy, Component, DestroyRef, ElementRef, computed, inject, input } from '@angular/core';
import { Icon } from '../../core/controls/icon';
import { I18nService } from '../../core/i18n/i18n.service';
import { ContextMenuService } from '../../core/context-menu/context-menu.service';
import type { MenuItem } from '../../core/context-menu/menu-item';
import { DockContext } from './dock-context';
import { PanelRegistry } from '../panel-registry';
import { panelInfo, panelLabelKey } from './dock-panels';
import { drawnIndex, drawnTabs } from './drawn-panels';
import type { GroupNode } from './layout-node';
import { ResizeHandle } from './resize-handle';
import { ACTIVE_TRANSFER_COUNT } from './tab-counts';
import { TabDrag } from './tab-drag';

/** More tabs than this make a dense strip. */
export const DENSE_TABS = 4;

@Component({
  selector: 'app-dock-group',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon, ResizeHandle],
  host: {
    class: 'dock-group',
    '[attr.data-dock-group]': 'group().id',
    '[class.near-collapse]': 'nearCollapse()',
  },
  template: `
    <header class="strip" [class.tinted]="identity() !== null" [style]="tint()">
      <button
        type="button"
        class="grip"
        [attr.title]="i18n.t('workbench.a11y.movePanel')"
        [attr.aria-label]="i18n.t('workbench.a11y.movePanel')"
        (pointerdown)="press($event, shown())"
      >
        <app-icon name="grip-vertical" [size]="12" />
      </button>
      <div class="tabs" role="tablist" [attr.data-dock-tabs]="group().id" [class.dense]="dense()">
        @for (panel of tabs(); track panel; let index = $index) {
          @if (insertAt() === index) {
            <span class="insert-mark" data-dock-insert></span>
          }
          <button
            type="button"
            role="tab"
            class="tab"
            [attr.data-dock-tab]="panel"
            [class.active]="panel === shown()"
            [attr.aria-selected]="panel === shown()"
            [attr.title]="label(panel)"
            (pointerdown)="press($event, panel)"
            (click)="choose(panel, $event)"
            (contextmenu)="openMenu($event, panel)"
          >
            <app-icon [name]="icon(panel)" [size]="13" />
            <span class="label">{{ label(panel) }}</span>
          </button>
        }
        @if (insertAt() === tabs().length) {
          <span class="insert-mark append" data-dock-insert="append"></span>
        }
      </div>
      @if (canClose()) {
        <button
          type="button"
          class="close-button"
          [attr.title]="i18n.t('workbench.a11y.closePanel')"
          [attr.aria-label]="i18n.t('workbench.a11y.closePanel')"
          (click)="dock.closePanel(shown()!)"
        >
          <app-icon name="x" [size]="12" />
        </button>
      }
    </header>
    <div class="body">
      <div class="slot" [attr.data-dock-slot]="group().id"></div>
      @if (aside(); as aside) {
        <app-resize-handle
          axis="x"
          (dragStarted)="startAside()"
          (dragged)="dragAside($event)"
          (dragEnded)="endAside()"
        />
        <div class="aside" [attr.data-dock-aside]="aside.name" [style.width.px]="dock.asideWidth()"></div>
      }
      @if (zone(); as zone) {
        <div class="zone" [attr.data-zone]="zone"></div>
      }
    </div>
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      width: 100%;
      height: 100%;
      min-width: 0;
      min-height: 0;
      background: var(--surface);
    }
    :host(.near-collapse) {
      opacity: 0.45;
      outline: 1px dashed var(--danger);
      outline-offset: -1px;
    }
    .strip {
      display: flex;
      flex: none;
      align-items: center;
      gap: 2px;
      min-height: 28px;
      padding: 0 4px;
      border-bottom: 1px solid var(--border);
      background: var(--elev-1);
    }
    .strip.tinted {
      background: linear-gradient(var(--tint-dir), var(--tint) 0%, transparent 70%), var(--elev-1);
    }
    .grip,
    .close-button {
      display: inline-flex;
      flex: none;
      padding: 3px;
      border: 0;
      border-radius: var(--radius-sm);
      background: none;
      color: var(--text-faint);
      cursor: grab;
    }
    .close-button {
      cursor: pointer;
    }
    .grip:hover,
    .close-button:hover {
      background: var(--surface-hover);
      color: var(--text);
    }
    .tabs {
      display: flex;
      flex: 1;
      align-items: center;
      gap: 2px;
      min-width: 0;
      overflow-x: auto;
      scrollbar-width: none;
    }
    .tab {
      display: inline-flex;
      flex: none;
      align-items: center;
      gap: 5px;
      max-width: 180px;
      padding: 4px 8px;
      border: 0;
      border-radius: var(--radius-sm);
      background: none;
      color: var(--text-muted);
      font: inherit;
      font-size: 12px;
      cursor: pointer;
      user-select: none;
    }
    .tabs.dense .tab {
      padding: 3px 5px;
      gap: 3px;
      font-size: 11px;
    }
    .tab:hover {
      background: var(--surface-hover);
      color: var(--text);
    }
    .tab.active {
      background: var(--surface-active);
      color: var(--text);
    }
    .label {
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
    .insert-mark {
      flex: none;
      width: 2px;
      height: 18px;
      border-radius: 1px;
      background: var(--accent);
    }
    .body {
      position: relative;
      display: flex;
      flex: 1;
      min-height: 0;
    }
    .slot {
      position: relative;
      flex: 1;
      min-width: 0;
      overflow: hidden;
    }
    .aside {
      position: relative;
      flex: none;
      min-width: 0;
      overflow: hidden;
      border-left: 1px solid var(--border);
    }
    .zone {
      position: absolute;
      z-index: 3;
      border: 2px solid var(--accent);
      border-radius: var(--radius-sm);
      background: color-mix(in srgb, var(--accent) 18%, transparent);
      pointer-events: none;
    }
    .zone[data-zone='center'] {
      inset: 4px;
    }
    .zone[data-zone='left'] {
      inset: 4px 50% 4px 4px;
    }
    .zone[data-zone='right'] {
      inset: 4px 4px 4px 50%;
    }
    .zone[data-zone='top'] {
      inset: 4px 4px 50% 4px;
    }
    .zone[data-zone='bottom'] {
      inset: 50% 4px 4px 4px;
    }
  `,
})
export class DockGroupView {
  readonly group = input.required<GroupNode>();

  protected readonly i18n = inject(I18nService);
  readonly #context = inject(DockContext);
  protected readonly dock = this.#context.dock;
  readonly #drag = inject(TabDrag);
  readonly #menu = inject(ContextMenuService);
  readonly #registry = inject(PanelRegistry);
  readonly #transfers = inject(ACTIVE_TRANSFER_COUNT);
  #asideStart = 0;

  /** The tabs drawn: panels no area provides stay in the group, untabbed. */
  protected readonly tabs = computed(() => drawnTabs(this.group(), this.dock.provided));
  protected readonly shown = computed(() => this.dock.shownTab(this.group()));
  protected readonly canClose = computed(() => this.dock.drawnPanels().length > 1 && this.shown() !== null);
  protected readonly dense = computed(() => this.tabs().length > DENSE_TABS);
  protected readonly nearCollapse = computed(() => {
    const near = this.dock.nearCollapse();
    return near.size > 0 && this.group().panels.every((panel) => near.has(panel));
  });
  protected readonly zone = computed(() => {
    const target = this.dock.dropTarget();
    return target && target.groupId === this.group().id && target.index === undefined ? target.zone : null;
  });
  protected readonly insertAt = computed(() => {
    const target = this.dock.dropTarget();
    const group = this.group();
    return target && target.groupId === group.id && target.index !== undefined
      ? drawnIndex(group, this.dock.provided, target.index)
      : null;
  });
  protected readonly aside = computed(() => {
    const shown = this.shown();
    const aside = shown === null ? undefined : this.dock.asides().get(shown);
    return aside?.open ? aside : null;
  });
  protected readonly identity = computed(() => {
    const shown = this.shown();
    return shown === null ? null : (this.dock.identities().get(shown) ?? null);
  });
  protected readonly tint = computed(() => {
    const identity = this.identity();
    if (!identity) return {};
    return { '--tint': identity.tint, '--tint-dir': identity.side === 'left' ? 'to right' : 'to left' };
  });

  constructor() {
    const host = inject<ElementRef<HTMLElement>>(ElementRef).nativeElement;
    // The group's view goes before its panels do: they return to the hangar rather than leave with it.
    inject(DestroyRef).onDestroy(() => {
      for (const holder of host.querySelectorAll('[data-dock-slot], [data-dock-aside]')) this.#context.rescue(holder);
    });
  }

  protected icon(panel: string): string {
    return panelInfo(panel).icon;
  }

  protected label(panel: string): string {
    const base = this.i18n.t(panelLabelKey(panel));
    if (panel === 'transfers') {
      const count = this.#transfers();
      return count > 0 ? `${base} · ${count}` : base;
    }
    const identity = this.dock.identities().get(panel);
    return identity ? `${base} · ${identity.name}` : base;
  }

  protected press(event: PointerEvent, panel: string | null): void {
    if (panel !== null) this.#drag.press(event, panel, this.group().id);
  }

  protected choose(panel: string, event: MouseEvent): void {
    this.dock.activate(this.group().id, panel);
    const tab = event.currentTarget;
    if (tab instanceof HTMLElement) tab.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
  }

  protected openMenu(event: MouseEvent, panel: string): void {
    const items: MenuItem[] = [];
    const name = (id: string) => this.i18n.t(panelLabelKey(id));
    if (this.canClose()) {
      items.push({
        label: this.i18n.t('workbench.panels.close', { name: name(panel) }),
        icon: 'x',
        action: () => this.dock.closePanel(panel),
      });
    }
    for (const closed of this.dock.closedPanels().filter((id) => this.#registry.applies(id))) {
      items.push({
        label: this.i18n.t('workbench.panels.reopen', { name: name(closed) }),
        icon: panelInfo(closed).icon,
        action: () => this.dock.openPanel(closed),
      });
    }
    if (items.length > 0) items.push({ label: '', divider: true });
    items.push({ label: this.i18n.t('workbench.panels.reset'), icon: 'rotate-ccw', action: () => this.dock.reset() });
    this.#menu.open(event, items);
  }

  protected startAside(): void {
    this.#asideStart = this.dock.asideWidth();
    this.dock.setResizing(true);
  }

  // Dragging to the left widens the column.
  protected dragAside(offset: number): void {
    this.dock.setAsideWidth(this.#asideStart - offset, false);
  }

  protected endAside(): void {
    this.dock.setResizing(false);
    this.dock.setAsideWidth(this.dock.asideWidth(), true);
  }
}

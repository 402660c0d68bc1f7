// A whole dock: its tree of nodes, the drop zone of the dock's own edges and the ghost that follows a dragged tab.
// It builds the panels the registry provides as the layout first holds them, and moves the panel elements into
// their group slots after each change of the layout.
import {
  ChangeDetectionStrategy,
  Component,
  DOCUMENT,
  ElementRef,
  ViewContainerRef,
  ViewEncapsulation,
  afterRenderEffect,
  computed,
  effect,
  inject,
  input,
  viewChild,
} from '@angular/core';
import { Icon } from '../../core/controls/icon';
import { I18nService } from '../../core/i18n/i18n.service';
import { DockContext } from './dock-context';
import { DockNodeView } from './dock-node-view';
import { panelInfo, panelLabelKey } from './dock-panels';
import { ROOT_TARGET } from './layout-edits';
import { PanelViews } from './panel-views';
import { TabDrag } from './tab-drag';

export const GHOST_OFFSET = { x: 12, y: 10 } as const;

@Component({
  selector: 'app-dock',
  changeDetection: ChangeDetectionStrategy.OnPush,
  // Panel elements belong to their screens; their placement rules must reach them inside the slots.
  encapsulation: ViewEncapsulation.None,
  imports: [DockNodeView, Icon],
  providers: [DockContext, TabDrag, PanelViews],
  template: `
    <div #root class="dock-root" data-dock-root>
      <app-dock-node class="dock-top" [node]="dock.tree()" />
      @if (rootZone(); as zone) {
        <div class="dock-root-zone" [attr.data-zone]="zone"></div>
      }
      <div #holder class="dock-own-hangar" hidden><ng-container #outlet /></div>
    </div>
    @if (dock.drag(); as drag) {
      <div class="dock-ghost" [style.left.px]="drag.x + ghost.x" [style.top.px]="drag.y + ghost.y">
        <app-icon [name]="icon(drag.panel)" [size]="13" />
        <span>{{ i18n.t(labelKey(drag.panel)) }}</span>
      </div>
    }
  `,
  styles: `
    app-dock {
      display: block;
      position: relative;
      width: 100%;
      height: 100%;
      min-height: 0;
    }
    app-dock .dock-root {
      position: relative;
      display: flex;
      width: 100%;
      height: 100%;
    }
    app-dock .dock-top {
      flex: 1;
    }
    app-dock .dock-node.cell {
      display: flex;
    }
    app-dock [data-dock-slot] > [data-dock-panel],
    app-dock [data-dock-aside] > [data-dock-aside-panel] {
      position: absolute;
      inset: 0;
      overflow: auto;
    }
    /* Kept laid out (not display: none) so that what it scrolled stays where it was. */
    app-dock [data-dock-slot] > [data-dock-inactive] {
      visibility: hidden;
      pointer-events: none;
    }
    app-dock .dock-root-zone {
      position: absolute;
      z-index: 4;
      border: 2px solid var(--accent);
      background: color-mix(in srgb, var(--accent) 14%, transparent);
      pointer-events: none;
    }
    app-dock .dock-root-zone[data-zone='left'] {
      inset: 0 76% 0 0;
    }
    app-dock .dock-root-zone[data-zone='right'] {
      inset: 0 0 0 76%;
    }
    app-dock .dock-root-zone[data-zone='top'] {
      inset: 0 0 76% 0;
    }
    app-dock .dock-root-zone[data-zone='bottom'] {
      inset: 76% 0 0 0;
    }
    app-dock .dock-ghost {
      position: fixed;
      z-index: 1000;
      display: inline-flex;
      align-items: center;
      gap: 5px;
      padding: 4px 8px;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: var(--elev-2);
      box-shadow: var(--shadow-sm);
      color: var(--text);
      font-size: 12px;
      pointer-events: none;
    }
    body.is-dock-dragging,
    body.is-dock-dragging * {
      cursor: grabbing !important;
      user-select: none;
    }
  `,
})
export class Dock {
  /** The holding area's name: none for the explorer, "tornel" for the Tornel screen. */
  readonly hangar = input<string | undefined>(undefined);

  readonly #context = inject(DockContext);
  protected readonly dock = this.#context.dock;
  protected readonly i18n = inject(I18nService);
  protected readonly ghost = GHOST_OFFSET;
  private readonly root = viewChild.required<ElementRef<HTMLElement>>('root');
  private readonly holder = viewChild.required<ElementRef<HTMLElement>>('holder');
  private readonly outlet = viewChild.required('outlet', { read: ViewContainerRef });
  readonly #views = inject(PanelViews);

  protected readonly rootZone = computed(() => {
    const target = this.dock.dropTarget();
    return target?.groupId === ROOT_TARGET ? target.zone : null;
  });

  constructor() {
    const document = inject(DOCUMENT);
    effect(() => this.#context.hangarName.set(this.hangar() ?? ''));
    effect((onCleanup) => {
      const dragging = this.dock.drag() !== null;
      document.body.classList.toggle('is-dock-dragging', dragging);
      onCleanup(() => document.body.classList.remove('is-dock-dragging'));
    });
    afterRenderEffect(() => this.#views.follow(this.outlet()));
    afterRenderEffect(() => {
      this.#context.root = this.root().nativeElement;
      this.#context.ownHolder = this.holder().nativeElement;
      this.dock.tree();
      this.#views.built();
      this.#context.hangarName();
      this.#context.placePanels();
    });
    afterRenderEffect(() => {
      this.dock.structure();
      this.dock.asides();
      this.dock.activePanels();
      this.#context.placeAsides();
    });
  }

  /** The component drawing the panel, once the dock has built it. */
  panel<T>(panel: string): T | null {
    return this.#views.instance(panel) as T | null;
  }

  /** Places the panels again, for a screen whose panel elements appeared after the dock's last change. */
  place(): void {
    this.#context.placePanels();
    this.#context.placeAsides();
  }

  protected icon(panel: string): string {
    return panelInfo(panel).icon;
  }

  protected labelKey(panel: string): string {
    return panelLabelKey(panel);
  }
}

// A dock with stand-in panels, for trying the dock on its own before the real panels sit in it: each panel is a long
// list with a selection, registered as an area registers its own, so a move between groups shows whether it kept
// its state.
import { ChangeDetectionStrategy, Component, inject, signal, viewChild } from '@angular/core';
import { DOCK_PANEL, type PanelDescriptor } from '../panel-registry';
import { Dock } from './dock';
import { panelInfo } from './dock-panels';
import { DOCK } from './dock-token';

@Component({
  selector: 'app-dock-demo-panel',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'demo-panel' },
  template: `
    <ul class="rows" data-demo-scroller>
      @for (row of rows; track row) {
        <li [class.selected]="selected() === row" (click)="selected.set(row)">{{ panel }} · {{ row }}</li>
      }
    </ul>
  `,
  styles: `
    .rows {
      height: 100%;
      margin: 0;
      padding: 0;
      overflow: auto;
      list-style: none;
      font-size: 12px;
    }
    li {
      padding: 2px 8px;
    }
    .selected {
      background: var(--state-selected);
    }
  `,
})
export class DockDemoPanel {
  readonly panel = inject(DOCK_PANEL);
  readonly selected = signal<number | null>(null);
  protected readonly rows = Array.from({ length: 200 }, (_, index) => index);
}

/** Stand-ins for the panels, as an area would register them. */
export function demoPanels(ids: readonly string[]): PanelDescriptor[] {
  const load = () => Promise.resolve(DockDemoPanel);
  return ids.map((id) => ({ id, icon: panelInfo(id).icon, home: panelInfo(id).home, load }));
}

@Component({
  selector: 'app-dock-demo',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Dock],
  template: `
    <app-dock class="demo-dock" />
    <div data-dock-hangar="" hidden></div>
  `,
  styles: `
    :host {
      display: block;
      height: 100%;
    }
  `,
})
export class DockDemo {
  readonly dock = inject(DOCK);
  private readonly dockView = viewChild.required(Dock);

  panelView(panel: string): DockDemoPanel | null {
    return this.dockView().panel<DockDemoPanel>(panel);
  }
}

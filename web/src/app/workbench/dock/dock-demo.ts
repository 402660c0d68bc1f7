// A dock with stand-in panels, for trying the dock on its own before the explorer's real panels sit in it: each
// panel is a long list with a selection, so a move between groups shows whether it kept its state.
import { ChangeDetectionStrategy, Component, computed, inject, input, signal, viewChildren } from '@angular/core';
import { Dock } from './dock';
import { DOCK } from './dock-token';

@Component({
  selector: 'app-dock-demo-panel',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'demo-panel' },
  template: `
    <ul class="rows" data-demo-scroller>
      @for (row of rows; track row) {
        <li [class.selected]="selected() === row" (click)="selected.set(row)">{{ panel() }} · {{ row }}</li>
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
  readonly panel = input.required<string>();
  readonly selected = signal<number | null>(null);
  protected readonly rows = Array.from({ length: 200 }, (_, index) => index);
}

@Component({
  selector: 'app-dock-demo',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Dock, DockDemoPanel],
  template: `
    <app-dock class="demo-dock" />
    <div data-dock-hangar="" hidden>
      @for (panel of panels(); track panel) {
        <app-dock-demo-panel [attr.data-dock-panel]="panel" [panel]="panel" />
      }
    </div>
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
  /** Every panel the dock may hold gets a stand-in, built once. */
  protected readonly panels = computed(() => this.dock.config.panels);
  readonly panelViews = viewChildren(DockDemoPanel);

  panelView(panel: string): DockDemoPanel | undefined {
    return this.panelViews().find((view) => view.panel() === panel);
  }
}

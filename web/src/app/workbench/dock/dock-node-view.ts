// One node of the dock, drawn recursively: a split lays its children out in its direction with a resize handle
// between visible neighbours; a group is drawn by the group view.
import { ChangeDetectionStrategy, Component, ElementRef, computed, inject, input } from '@angular/core';
import { DockContext } from './dock-context';
import { DockGroupView } from './dock-group-view';
import type { GroupNode, LayoutNode, SplitNode } from './layout-node';
import { findNode } from './layout-queries';
import { ResizeHandle } from './resize-handle';

@Component({
  selector: 'app-dock-node',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [DockGroupView, ResizeHandle],
  host: {
    class: 'dock-node',
    '[attr.data-dock-hidden]': 'hidden() ? "" : null',
  },
  template: `
    @if (split(); as split) {
      <div class="split" [class.row]="split.dir === 'row'" [attr.data-dock-split]="split.id">
        @for (child of split.children; track child.id; let index = $index) {
          @if (index > 0 && handleBefore(index)) {
            <app-resize-handle
              [axis]="split.dir === 'row' ? 'x' : 'y'"
              (dragStarted)="startResize()"
              (dragged)="resize(index - 1, $event)"
              (dragEnded)="endResize()"
            />
          }
          <app-dock-node class="cell" [node]="child" [style.flex]="flexOf(index)" />
        }
      </div>
    } @else if (group(); as group) {
      <app-dock-group [group]="group" />
    }
  `,
  styles: `
    :host {
      display: flex;
      min-width: 0;
      min-height: 0;
    }
    :host([data-dock-hidden]) {
      overflow: hidden;
    }
    .split {
      display: flex;
      flex-direction: column;
      width: 100%;
      height: 100%;
      min-width: 0;
      min-height: 0;
    }
    .split.row {
      flex-direction: row;
    }
  `,
})
export class DockNodeView {
  readonly node = input.required<LayoutNode>();

  readonly #context = inject(DockContext);
  readonly #host = inject<ElementRef<HTMLElement>>(ElementRef).nativeElement;
  #start: readonly number[] = [];
  #pxPerUnit: number | null = null;

  protected readonly split = computed<SplitNode | null>(() => {
    const node = this.node();
    return node.kind === 'split' ? node : null;
  });
  protected readonly group = computed<GroupNode | null>(() => {
    const node = this.node();
    return node.kind === 'group' ? node : null;
  });
  protected readonly hidden = computed(() => this.#context.dock.undrawnNodes().has(this.node().id));
  /** The shares of the children that are drawn (no hidden edge takes them away, they hold a provided panel), summed. */
  readonly #visibleSum = computed(() => {
    const split = this.split();
    if (!split) return 0;
    const hidden = this.#context.dock.undrawnNodes();
    return split.children.reduce((sum, child, index) => (hidden.has(child.id) ? sum : sum + split.sizes[index]), 0);
  });

  protected flexOf(index: number): string {
    const split = this.split()!;
    if (this.#context.dock.undrawnNodes().has(split.children[index].id)) return '0 0 0px';
    const sum = this.#visibleSum();
    return `${sum > 0 ? split.sizes[index] / sum : 0} 1 0px`;
  }

  /** A handle stands between two neighbours that are both visible. */
  protected handleBefore(index: number): boolean {
    const split = this.split()!;
    const hidden = this.#context.dock.undrawnNodes();
    return !hidden.has(split.children[index - 1].id) && !hidden.has(split.children[index].id);
  }

  protected startResize(): void {
    // The service's current node: the input may not have caught up with a change made a moment ago.
    const shown = this.split();
    const current = shown ? findNode(this.#context.dock.tree(), shown.id) : null;
    const split = current?.kind === 'split' ? current : shown;
    if (!split) return;
    const element = this.#host.querySelector(':scope > .split');
    const length = element ? (split.dir === 'row' ? element.clientWidth : element.clientHeight) : 0;
    const hidden = this.#context.dock.undrawnNodes();
    const sum = split.children.reduce(
      (total, child, index) => (hidden.has(child.id) ? total : total + split.sizes[index]),
      0,
    );
    const perUnit = length / (sum > 0 ? sum : 1);
    this.#start = [...split.sizes];
    this.#pxPerUnit = perUnit > 0 ? perUnit : null;
    this.#context.dock.setResizing(true);
  }

  protected resize(index: number, offsetPx: number): void {
    const split = this.split();
    if (!split || this.#pxPerUnit === null) return;
    this.#context.dock.resizeSplit(split.id, index, this.#start, offsetPx / this.#pxPerUnit, this.#pxPerUnit);
  }

  protected endResize(): void {
    const split = this.split();
    this.#context.dock.setResizing(false);
    if (split) this.#context.dock.collapseIfTiny(split.id, this.#pxPerUnit);
  }
}

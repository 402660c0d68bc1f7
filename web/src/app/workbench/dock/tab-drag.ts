// Dragging a tab: armed by a press on a tab or a group's grip, started after 5 px of movement, ended by release
// (drop) or by Escape and a cancelled pointer (no drop). Positions are measured once, when the drag starts.
import { DOCUMENT, DestroyRef, Injectable, inject } from '@angular/core';
import { DockContext } from './dock-context';
import type { DropTarget } from './dock-service';
import { layoutIndex } from './drawn-panels';
import { dropTargetAt, type Box, type DragMeasures } from './drop-target';

export const DRAG_START_PX = 5;

function boxOf(element: Element): Box {
  const rect = element.getBoundingClientRect();
  return { left: rect.left, top: rect.top, width: rect.width, height: rect.height };
}

/** The dock's root, groups and tab strips as they stand now. */
export function measureDock(root: HTMLElement): DragMeasures {
  return {
    dock: boxOf(root),
    groups: [...root.querySelectorAll('[data-dock-group]')].map((element) => ({
      id: element.getAttribute('data-dock-group') ?? '',
      box: boxOf(element),
    })),
    strips: [...root.querySelectorAll('[data-dock-tabs]')].map((element) => ({
      groupId: element.getAttribute('data-dock-tabs') ?? '',
      box: boxOf(element),
      tabMiddles: [...element.querySelectorAll('[data-dock-tab]')].map((tab) => {
        const box = boxOf(tab);
        return box.left + box.width / 2;
      }),
    })),
  };
}

interface Armed {
  panel: string;
  groupId: string;
  startX: number;
  startY: number;
  measures: DragMeasures | null;
}

@Injectable()
export class TabDrag {
  readonly #context = inject(DockContext);
  readonly #document = inject(DOCUMENT);
  #armed: Armed | null = null;

  constructor() {
    inject(DestroyRef).onDestroy(() => this.#finish(false));
  }

  /** A press on a tab (or the grip, for the group's active panel). */
  press(event: PointerEvent, panel: string, groupId: string): void {
    if (event.button !== 0) return;
    this.#finish(false);
    this.#armed = { panel, groupId, startX: event.clientX, startY: event.clientY, measures: null };
    this.#document.addEventListener('pointermove', this.#onMove);
    this.#document.addEventListener('pointerup', this.#onUp);
    this.#document.addEventListener('pointercancel', this.#onCancel);
    this.#document.addEventListener('keydown', this.#onKey, true);
  }

  get dragging(): boolean {
    return this.#armed?.measures != null;
  }

  readonly #onMove = (event: PointerEvent): void => {
    const armed = this.#armed;
    const root = this.#context.root;
    if (!armed || !root) return;
    const dock = this.#context.dock;
    if (!armed.measures) {
      if (Math.hypot(event.clientX - armed.startX, event.clientY - armed.startY) < DRAG_START_PX) return;
      armed.measures = measureDock(root);
      dock.beginDrag(armed.panel, armed.groupId, event.clientX, event.clientY);
    }
    event.preventDefault();
    dock.updateDrag(event.clientX, event.clientY);
    dock.setDropTarget(this.#inLayout(dropTargetAt(armed.measures, event.clientX, event.clientY)));
  };

  /** A strip position counts drawn tabs only; the layout's own list may hold panels no area provides. */
  #inLayout(target: DropTarget | null): DropTarget | null {
    if (target?.index === undefined) return target;
    const dock = this.#context.dock;
    const group = dock.groups().find((candidate) => candidate.id === target.groupId);
    return group ? { ...target, index: layoutIndex(group, dock.provided, target.index) } : target;
  }

  readonly #onUp = (): void => this.#finish(true);

  readonly #onCancel = (): void => this.#finish(false);

  readonly #onKey = (event: KeyboardEvent): void => {
    if (event.key !== 'Escape' || !this.dragging) return;
    event.preventDefault();
    event.stopPropagation();
    this.#finish(false);
  };

  #finish(commit: boolean): void {
    const armed = this.#armed;
    if (!armed) return;
    this.#armed = null;
    this.#document.removeEventListener('pointermove', this.#onMove);
    this.#document.removeEventListener('pointerup', this.#onUp);
    this.#document.removeEventListener('pointercancel', this.#onCancel);
    this.#document.removeEventListener('keydown', this.#onKey, true);
    if (armed.measures) this.#context.dock.endDrag(commit);
  }
}

// The bar between two children of a split (or before a side column): reports the pointer's offset from where the
// press began, snapped to the other handles of the same axis in the same dock. Where handles of both axes meet, a
// press moves them all, each along its own axis.
import {
  ChangeDetectionStrategy,
  Component,
  DOCUMENT,
  DestroyRef,
  ElementRef,
  inject,
  input,
  output,
  signal,
} from '@angular/core';
import { cornerHandles } from './corner-drag';
import { snapOffset } from './handle-snap';

export type HandleAxis = 'x' | 'y';

const HANDLES = new WeakMap<Element, ResizeHandle>();
let armed: readonly ResizeHandle[] = [];

function arm(handles: readonly ResizeHandle[]): void {
  for (const handle of armed) if (!handles.includes(handle)) handle.armed.set(false);
  for (const handle of handles) handle.armed.set(true);
  armed = handles;
}

@Component({
  selector: 'app-resize-handle',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: '',
  host: {
    class: 'dock-handle',
    role: 'separator',
    'data-dock-handle': '',
    '[attr.data-axis]': 'axis()',
    '[attr.aria-orientation]': "axis() === 'x' ? 'vertical' : 'horizontal'",
    '[class.active]': 'active()',
    '[class.armed]': 'armed()',
    '(pointerdown)': 'press($event)',
    '(pointermove)': 'hover($event)',
    '(pointerleave)': 'leave()',
  },
  styles: `
    :host {
      position: relative;
      flex: none;
      z-index: 2;
      background: var(--border);
      touch-action: none;
    }
    :host([data-axis='x']) {
      width: 1px;
      cursor: col-resize;
    }
    :host([data-axis='y']) {
      height: 1px;
      cursor: row-resize;
    }
    /* A wider grab area than the line drawn, across the line only: along it the area ends with the line, so a handle
       that spans the dock never reaches past the window's edge. */
    :host::after {
      content: '';
      position: absolute;
    }
    :host([data-axis='x'])::after {
      inset: 0 -3px;
    }
    :host([data-axis='y'])::after {
      inset: -3px 0;
    }
    :host(:hover),
    :host(.active),
    :host(.armed) {
      background: var(--accent);
    }
    :host(.armed) {
      cursor: move;
    }
  `,
})
export class ResizeHandle {
  readonly axis = input<HandleAxis>('x');
  readonly dragStarted = output<void>();
  /** Pixels from where the press began, along the axis. */
  readonly dragged = output<number>();
  readonly dragEnded = output<void>();

  readonly #host = inject<ElementRef<HTMLElement>>(ElementRef).nativeElement;
  readonly #document = inject(DOCUMENT);
  protected readonly active = signal(false);
  /** At a corner under the pointer: the next press moves this handle with the others there. */
  readonly armed = signal(false);
  #start = 0;
  #centre = 0;
  #others: number[] = [];

  constructor() {
    HANDLES.set(this.#host, this);
    inject(DestroyRef).onDestroy(() => {
      this.#stop(false);
      if (armed.includes(this)) arm([]);
    });
  }

  protected hover(event: PointerEvent): void {
    if (event.buttons !== 0 || this.active()) return;
    arm(this.#cornerGroup(event));
  }

  protected leave(): void {
    if (armed.includes(this)) arm([]);
  }

  protected press(event: PointerEvent): void {
    if (event.button !== 0 || this.active()) return;
    event.preventDefault();
    const corner = this.#cornerGroup(event);
    arm([]);
    if (corner.length === 0) this.#begin(event);
    else for (const handle of corner) handle.#begin(event);
  }

  #begin(event: PointerEvent): void {
    if (this.active()) return;
    this.active.set(true);
    this.#start = this.#along(event);
    this.#centre = this.#centreOf(this.#host);
    this.#others = this.#otherCentres();
    this.#document.addEventListener('pointermove', this.#onMove);
    this.#document.addEventListener('pointerup', this.#onUp);
    this.#document.addEventListener('pointercancel', this.#onUp);
    this.dragStarted.emit();
  }

  readonly #onMove = (event: PointerEvent): void => {
    event.preventDefault();
    this.dragged.emit(snapOffset(this.#centre, this.#along(event) - this.#start, this.#others));
  };

  readonly #onUp = (): void => this.#stop(true);

  #stop(emit: boolean): void {
    if (!this.active()) return;
    this.active.set(false);
    this.#document.removeEventListener('pointermove', this.#onMove);
    this.#document.removeEventListener('pointerup', this.#onUp);
    this.#document.removeEventListener('pointercancel', this.#onUp);
    if (emit) this.dragEnded.emit();
  }

  #along(event: PointerEvent): number {
    return this.axis() === 'x' ? event.clientX : event.clientY;
  }

  #centreOf(element: Element): number {
    const rect = element.getBoundingClientRect();
    return this.axis() === 'x' ? rect.left + rect.width / 2 : rect.top + rect.height / 2;
  }

  /** The handles a press here moves together, this one among them; empty away from a corner. */
  #cornerGroup(event: PointerEvent): ResizeHandle[] {
    const dock = this.#host.closest('[data-dock-root]');
    if (!dock) return [];
    const handles = [...dock.querySelectorAll('[data-dock-handle]')].flatMap((element) => {
      const handle = HANDLES.get(element);
      return handle ? [handle] : [];
    });
    const boxes = handles.map((handle) => {
      const rect = handle.#host.getBoundingClientRect();
      return { axis: handle.axis(), left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom };
    });
    const group = cornerHandles(boxes, event.clientX, event.clientY).map((index) => handles[index]);
    return group.includes(this) ? group : [];
  }

  /** Handles of the same axis in the same dock, leaving out this one and the ones under its own parent. */
  #otherCentres(): number[] {
    const dock = this.#host.closest('[data-dock-root]');
    if (!dock) return [];
    const parent = this.#host.parentElement;
    return [...dock.querySelectorAll(`[data-dock-handle][data-axis="${this.axis()}"]`)]
      .filter((handle) => handle !== this.#host && !(parent && parent.contains(handle)))
      .map((handle) => this.#centreOf(handle));
  }
}

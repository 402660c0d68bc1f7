// The label drawn under a dragging pointer. It measures itself once drawn, since where it goes near the window's
// edges depends on its own size.
import {
  ChangeDetectionStrategy,
  Component,
  DOCUMENT,
  ElementRef,
  afterRenderEffect,
  inject,
  input,
} from '@angular/core';
import { labelPlacement } from './drag-label';

@Component({
  selector: 'app-drag-label',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: {
    'data-testid': 'drag-label',
    'aria-hidden': 'true',
    '[attr.data-source]': 'source()',
  },
  template: `{{ text() }}`,
  styles: `
    :host {
      position: fixed;
      z-index: 1000;
      max-width: 320px;
      padding: 3px var(--space-xs);
      overflow: hidden;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: var(--surface, var(--bg));
      box-shadow: 0 4px 14px rgb(0 0 0 / 18%);
      color: var(--text);
      font-size: 12px;
      white-space: nowrap;
      text-overflow: ellipsis;
      pointer-events: none;
    }
  `,
})
export class DragLabelView {
  readonly text = input.required<string>();
  readonly x = input.required<number>();
  readonly y = input.required<number>();
  /** "local" for a drag of this window, "foreign" for one coming from another window. */
  readonly source = input<'local' | 'foreign'>('local');

  readonly #host = inject<ElementRef<HTMLElement>>(ElementRef).nativeElement;
  readonly #window = inject(DOCUMENT).defaultView;

  constructor() {
    // Measured once drawn, then placed on the element itself: where it goes depends on its own size.
    afterRenderEffect({
      earlyRead: () => {
        const pointer = { x: this.x(), y: this.y() };
        this.text();
        const box = this.#host.getBoundingClientRect();
        return labelPlacement(
          pointer,
          { width: box.width, height: box.height },
          { width: this.#window?.innerWidth ?? 0, height: this.#window?.innerHeight ?? 0 },
        );
      },
      write: (placement) => {
        const { left, top } = placement();
        this.#host.style.left = `${left}px`;
        this.#host.style.top = `${top}px`;
      },
    });
  }
}

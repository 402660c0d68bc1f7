// The scroll offset of a virtual list, held by the list rather than read from the element: the drawn rows follow
// it, and it survives the element being moved to another slot. Browsers drop an element's offset when it leaves
// the document or is hidden; the size change seen once it is back in place is the moment to put the offset back.
import { signal } from '@angular/core';
import { scrollToShow } from './virtual-window';

export class ScrollKeeper {
  readonly #top = signal(0);
  readonly #height = signal(0);
  #element: HTMLElement | null = null;
  #observer: ResizeObserver | null = null;

  /** The offset the rows are drawn for. */
  readonly top = this.#top.asReadonly();
  /** The visible height; 0 before the first layout (and in a test page, which lays nothing out). */
  readonly height = this.#height.asReadonly();

  attach(element: HTMLElement): void {
    this.detach();
    this.#element = element;
    element.addEventListener('scroll', this.#onScroll, { passive: true });
    if (typeof ResizeObserver !== 'undefined') {
      this.#observer = new ResizeObserver(() => this.settle());
      this.#observer.observe(element);
    }
    this.settle();
  }

  detach(): void {
    this.#element?.removeEventListener('scroll', this.#onScroll);
    this.#observer?.disconnect();
    this.#observer = null;
    this.#element = null;
  }

  /** Measures the view and puts the kept offset back if the browser dropped it. */
  settle(): void {
    const element = this.#element;
    if (!element?.isConnected) return;
    this.#height.set(element.clientHeight);
    if (element.scrollTop !== this.#top()) element.scrollTop = this.#top();
  }

  /** Scrolls just enough for the row to be in view. */
  show(index: number, rowHeight: number): void {
    const element = this.#element;
    const height = this.#height() || element?.clientHeight || 0;
    const next = scrollToShow(index, rowHeight, this.#top(), height);
    if (next !== null) this.#scrollTo(next);
  }

  toTop(): void {
    this.#scrollTo(0);
  }

  #scrollTo(top: number): void {
    this.#top.set(top);
    if (this.#element) this.#element.scrollTop = top;
  }

  readonly #onScroll = (): void => {
    const element = this.#element;
    // An element out of the document reports 0: that is not where the user left it.
    if (element?.isConnected) this.#top.set(element.scrollTop);
  };
}

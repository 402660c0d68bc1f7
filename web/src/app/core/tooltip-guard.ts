// The window draws the native label of the titled element the pointer rests on, and keeps it until the pointer
// moves. When that element leaves the page or takes another title under a still pointer (a listing's row after a
// double-click into a folder, a filter or a delete), the label it wore would stay drawn over the new content:
// it is hidden then.
import { DOCUMENT, DestroyRef, Injectable, inject } from '@angular/core';
import { call } from './commands';

/** Whether the label shown for `element`, titled `title`, no longer belongs to anything on the page. */
export function labelOutlived(element: Element, title: string): boolean {
  return !element.isConnected || element.getAttribute('title') !== title;
}

@Injectable({ providedIn: 'root' })
export class TooltipGuard {
  readonly #document = inject(DOCUMENT);
  readonly #destroyRef = inject(DestroyRef);
  #titled: Element | null = null;
  #title = '';
  #started = false;

  start(): void {
    if (this.#started) return;
    this.#started = true;
    const onPointer = (event: Event) => {
      const titled = event.target instanceof Element ? event.target.closest('[title]') : null;
      this.#titled = titled;
      this.#title = titled?.getAttribute('title') ?? '';
    };
    this.#document.addEventListener('pointerover', onPointer, { capture: true, passive: true });
    // One check per batch of changes, whatever their number: the terminal's rows change often.
    const observer = new MutationObserver(() => this.#check());
    observer.observe(this.#document.documentElement, {
      subtree: true,
      childList: true,
      attributes: true,
      attributeFilter: ['title'],
    });
    this.#destroyRef.onDestroy(() => {
      observer.disconnect();
      this.#document.removeEventListener('pointerover', onPointer, { capture: true });
    });
  }

  #check(): void {
    const titled = this.#titled;
    if (!titled || !labelOutlived(titled, this.#title)) return;
    this.#titled = null;
    // Only a look is lost when this fails.
    call('plugin:window|hide_tooltip').catch(() => undefined);
  }
}

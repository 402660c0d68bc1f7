// A header row that never hides a control for lack of room: the tools marked `data-overflow-tool` that do not fit are
// taken out of the row, last first, and offered by a "…" button at its end, in the window's context menu. Put it on a
// flex row that does not wrap; the row is measured again whenever its size or its content changes.
import { DestroyRef, Directive, ElementRef, effect, inject } from '@angular/core';
import { ContextMenuService } from '../context-menu/context-menu.service';
import type { MenuItem } from '../context-menu/menu-item';
import { I18nService } from '../i18n/i18n.service';

export const OVERFLOW_TOOL = 'data-overflow-tool';

@Directive({
  selector: '[appOverflowTools]',
  host: { class: 'overflow-tools' },
})
export class OverflowTools {
  readonly #row = inject<ElementRef<HTMLElement>>(ElementRef).nativeElement;
  readonly #menu = inject(ContextMenuService);
  readonly #more: HTMLButtonElement;
  /** The tools taken out of the row, in their order in it. */
  #folded: HTMLElement[] = [];
  #frame = 0;

  constructor() {
    const i18n = inject(I18nService);
    const more = this.#row.ownerDocument.createElement('button');
    more.type = 'button';
    more.className = 'tool overflow-more';
    more.setAttribute('data-testid', 'overflow-more');
    more.setAttribute('aria-haspopup', 'menu');
    more.textContent = '…';
    more.hidden = true;
    more.addEventListener('click', () => this.#open());
    this.#more = more;
    effect(() => {
      const label = i18n.t('common.moreTools');
      more.title = label;
      more.setAttribute('aria-label', label);
    });

    const view = this.#row.ownerDocument.defaultView!;
    const schedule = () => {
      if (this.#frame !== 0) return;
      this.#frame = view.requestAnimationFrame(() => {
        this.#frame = 0;
        this.#fit();
      });
    };
    const sizes = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(schedule);
    sizes?.observe(this.#row);
    const content = new MutationObserver(schedule);
    content.observe(this.#row, { childList: true, subtree: true, characterData: true });
    queueMicrotask(() => {
      this.#row.append(more);
      schedule();
    });
    inject(DestroyRef).onDestroy(() => {
      sizes?.disconnect();
      content.disconnect();
      if (this.#frame !== 0) view.cancelAnimationFrame(this.#frame);
      more.remove();
    });
  }

  #tools(): HTMLElement[] {
    return [...this.#row.querySelectorAll<HTMLElement>(`:scope > [${OVERFLOW_TOOL}]`)];
  }

  #overflows(): boolean {
    return this.#row.scrollWidth > this.#row.clientWidth + 0.5;
  }

  /** Everything back in the row, then the last tools out one by one until the row fits. */
  #fit(): void {
    for (const tool of this.#folded) tool.style.removeProperty('display');
    this.#folded = [];
    // The "…" stays last, after whatever the row drew since.
    if (this.#row.lastElementChild !== this.#more) this.#row.append(this.#more);
    this.#more.hidden = true;
    if (!this.#overflows()) return;
    this.#more.hidden = false;
    const tools = this.#tools();
    while (tools.length > 0 && this.#overflows()) {
      const tool = tools.pop()!;
      tool.style.display = 'none';
      this.#folded.unshift(tool);
    }
    if (this.#folded.length === 0) this.#more.hidden = true;
  }

  #open(): void {
    const items: MenuItem[] = this.#folded.map((tool) => {
      const label = (tool.getAttribute('aria-label') || tool.textContent || tool.title).trim();
      return {
        label,
        disabled: tool instanceof HTMLButtonElement && tool.disabled,
        action: () => tool.click(),
      };
    });
    const box = this.#more.getBoundingClientRect();
    this.#menu.open(new MouseEvent('contextmenu', { clientX: box.left, clientY: box.bottom }), items);
  }
}

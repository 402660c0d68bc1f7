// The seam through which the look area draws the brand mark in core's and the sessions' screens: core never imports
// it. Without it (a page test, say) the mark's place stays empty and the product's name beside it says enough.
import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ViewContainerRef,
  booleanAttribute,
  effect,
  inject,
  input,
  signal,
  untracked,
  viewChild,
  type ComponentRef,
  type Type,
} from '@angular/core';
import { BRAND_MARK } from './brand-mark-token';


@Component({
  selector: 'app-brand-mark',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { 'aria-hidden': 'true' },
  template: '<ng-container #slot />',
  styles: `
    :host {
      display: inline-flex;
      width: 1em;
      aspect-ratio: 1;
      flex: none;
      vertical-align: middle;
    }
  `,
})
export class BrandMark {
  readonly plate = input(false, { transform: booleanAttribute });
  private readonly slot = viewChild.required('slot', { read: ViewContainerRef });
  readonly #type = signal<Type<unknown> | null>(null);
  #mark: ComponentRef<unknown> | null = null;

  constructor() {
    const load = inject(BRAND_MARK);
    const destroyed = inject(DestroyRef);
    // A chunk that cannot be had leaves the place empty: the name beside it stays.
    load?.().then(
      (type) => destroyed.destroyed || this.#type.set(type),
      () => undefined,
    );
    effect(() => {
      const plate = this.plate();
      const slot = this.slot();
      const type = this.#type();
      if (type === null) return;
      // Drawn inside this element, so its size is this element's.
      this.#mark ??= untracked(() => slot.createComponent(type));
      this.#mark.setInput('plate', plate);
    });
  }
}

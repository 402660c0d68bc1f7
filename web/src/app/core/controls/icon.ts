import { ChangeDetectionStrategy, Component, ElementRef, effect, inject, input } from '@angular/core';
import { IconSet } from './icon-set';
import type { IconNode } from './icon-node';

const SVG_NS = 'http://www.w3.org/2000/svg';

/** The SVG of an icon node, for elements built outside a template (the terminal's decorations). */
export function iconSvg(document: Document, node: IconNode, size: number): SVGSVGElement {
  const svg = document.createElementNS(SVG_NS, 'svg');
  const attributes: Record<string, string> = {
    width: String(size),
    height: String(size),
    viewBox: '0 0 24 24',
    fill: 'none',
    stroke: 'currentColor',
    'stroke-width': '2',
    'stroke-linecap': 'round',
    'stroke-linejoin': 'round',
    focusable: 'false',
  };
  for (const [name, value] of Object.entries(attributes)) svg.setAttribute(name, value);
  for (const [tag, attrs] of node) {
    const child = document.createElementNS(SVG_NS, tag);
    for (const [name, value] of Object.entries(attrs)) if (value !== undefined) child.setAttribute(name, String(value));
    svg.append(child);
  }
  return svg;
}

/** One icon of the set by name, drawn with a stroke of 2 at the given size. */
@Component({
  selector: 'app-icon',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: '',
  host: {
    class: 'app-icon',
    'aria-hidden': 'true',
    '[attr.data-icon]': 'name()',
  },
  styles: `
    :host {
      display: inline-flex;
      flex: none;
      line-height: 0;
    }
  `,
})
export class Icon {
  readonly name = input.required<string>();
  readonly size = input(20);

  readonly #host = inject<ElementRef<HTMLElement>>(ElementRef).nativeElement;
  readonly #icons = inject(IconSet);

  constructor() {
    effect(() => this.#draw(this.#icons.node(this.name()), this.size()));
  }

  #draw(node: ReturnType<IconSet['node']>, size: number): void {
    this.#host.replaceChildren(iconSvg(this.#host.ownerDocument, node, size));
  }
}

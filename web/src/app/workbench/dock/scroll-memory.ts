// Browsers forget an element's scroll offsets when it leaves the document, and a panel leaves it whenever the group
// around it is rebuilt. Offsets are recorded as the user scrolls (scroll events do not bubble, but they pass through
// a capturing listener), so a panel moved to another slot scrolls back to where it was.

interface Offsets {
  top: number;
  left: number;
}

export class ScrollMemory {
  readonly #offsets = new WeakMap<Element, Offsets>();
  readonly #target: EventTarget;

  constructor(target: EventTarget) {
    this.#target = target;
    target.addEventListener('scroll', this.#record, true);
  }

  stop(): void {
    this.#target.removeEventListener('scroll', this.#record, true);
  }

  /** Records the offsets of the element and of everything scrolled inside it, as they are now. */
  note(element: Element): void {
    for (const node of [element, ...element.querySelectorAll('*')]) {
      if (node.scrollTop !== 0 || node.scrollLeft !== 0) this.#offsets.set(node, offsetsOf(node));
    }
  }

  /** Puts back the offsets recorded for the element and everything inside it. */
  restore(element: Element): void {
    for (const node of [element, ...element.querySelectorAll('*')]) {
      const offsets = this.#offsets.get(node);
      if (!offsets) continue;
      if (node.scrollTop !== offsets.top) node.scrollTop = offsets.top;
      if (node.scrollLeft !== offsets.left) node.scrollLeft = offsets.left;
    }
  }

  readonly #record = (event: Event): void => {
    const target = event.target;
    if (target instanceof Element) this.#offsets.set(target, offsetsOf(target));
  };
}

function offsetsOf(element: Element): Offsets {
  return { top: element.scrollTop, left: element.scrollLeft };
}

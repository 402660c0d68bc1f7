// What keeps a modal modal: the page behind it inert, Tab going round inside it, and a backdrop that closes it only
// when the pointer was both pressed and released on the backdrop itself.

// What Tab may reach inside a modal.
const FOCUSABLE =
  'a[href], button:not(:disabled), input:not([type="hidden"]):not(:disabled), select:not(:disabled), textarea:not(:disabled), [tabindex]:not([tabindex="-1"])';

/**
 * Marks a host that draws its questions above any open modal (the dialog host): a modal opened before one of its
 * questions must not make it inert, or the question could be neither typed into nor clicked. Its own modal makes the
 * rest inert when it opens.
 */
export const MODAL_LAYER = 'data-modal-layer';

/**
 * Makes everything outside `inside` inert (its ancestors and the modal layers excepted), so that neither the pointer,
 * Tab nor assistive tools reach the page behind a modal; the function returned gives back exactly what was taken.
 */
export function inertOutside(inside: Element): () => void {
  const made: Element[] = [];
  for (let node: Element = inside; node.parentElement && node !== node.ownerDocument.body; node = node.parentElement) {
    for (const sibling of node.parentElement.children) {
      if (sibling === node || sibling.hasAttribute('inert') || sibling.hasAttribute(MODAL_LAYER)) continue;
      if (sibling instanceof HTMLScriptElement) continue;
      sibling.setAttribute('inert', '');
      made.push(sibling);
    }
  }
  return () => {
    for (const element of made) element.removeAttribute('inert');
  };
}

/** Tab past the last reachable element comes back to the first, Shift+Tab before the first goes to the last. */
export function trapTab(container: HTMLElement, event: KeyboardEvent): void {
  if (event.key !== 'Tab') return;
  const reachable = [...container.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (element) => !element.closest('[inert], [hidden]'),
  );
  const first = reachable[0];
  const last = reachable.at(-1);
  if (!first || !last) {
    event.preventDefault();
    container.focus();
    return;
  }
  const active = container.ownerDocument.activeElement;
  if (event.shiftKey && (active === first || active === container)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && active === last) {
    event.preventDefault();
    first.focus();
  }
}

/**
 * A press inside the dialog released over the backdrop makes the browser click the backdrop (the nearest element
 * holding both ends): that click must not close the dialog and lose what was typed.
 */
export class BackdropPress {
  #pressedInside = false;

  /** The backdrop's pointerdown, wherever inside it the press landed. */
  press(event: Event): void {
    this.#pressedInside = event.target !== event.currentTarget;
  }

  /** Whether the backdrop's click is one on the backdrop itself, from a press that began there. */
  isBackdropClick(event: Event): boolean {
    const pressedInside = this.#pressedInside;
    this.#pressedInside = false;
    return !pressedInside && event.target === event.currentTarget;
  }
}

// What the views of one drawn dock share: its service, its root element, the holding area for panels that are not
// shown, and the moves of panel elements between the two. Panels are built once (from the registry, or by their
// screen); the dock only moves their elements, so a panel keeps its state and its scroll wherever it goes.
import { DOCUMENT, DestroyRef, Injectable, inject, signal } from '@angular/core';
import { DOCK } from './dock-token';
import { ScrollMemory } from './scroll-memory';

const PANEL = 'data-dock-panel';
const ASIDE_PANEL = 'data-dock-aside-panel';
const INACTIVE = 'data-dock-inactive';

/** Elements by the value of an attribute; ids come from storage and may hold anything, so no selector is built. */
function byAttribute(scope: ParentNode, attribute: string): Map<string, Element> {
  const found = new Map<string, Element>();
  for (const element of scope.querySelectorAll(`[${attribute}]`)) {
    const value = element.getAttribute(attribute);
    if (value !== null && !found.has(value)) found.set(value, element);
  }
  return found;
}

@Injectable()
export class DockContext {
  readonly dock = inject(DOCK);
  readonly #document = inject(DOCUMENT);
  readonly #scroll = new ScrollMemory(this.#document);
  /** The holding area's name: empty for the explorer, "tornel" for the Tornel screen. */
  readonly hangarName = signal('');
  root: HTMLElement | null = null;
  /** Used when the screen has no holding area of that name. */
  ownHolder: HTMLElement | null = null;
  readonly #known = new Map<string, Map<string, HTMLElement>>();

  constructor() {
    inject(DestroyRef).onDestroy(() => this.#scroll.stop());
  }

  hangar(): HTMLElement | null {
    const named = byAttribute(this.#document, 'data-dock-hangar').get(this.hangarName());
    return named instanceof HTMLElement ? named : this.ownHolder;
  }

  /** Every panel into the slot of its group, the active one shown; every other panel back to the hangar. */
  placePanels(): void {
    const root = this.root;
    if (!root) return;
    const hangar = this.hangar();
    const elements = this.#elements(PANEL, root, hangar);
    const slots = byAttribute(root, 'data-dock-slot');
    const placed = new Set<string>();
    for (const group of this.dock.groups()) {
      const slot = slots.get(group.id);
      if (!slot) continue;
      for (const panel of group.panels) {
        const element = elements.get(panel);
        if (!element) continue;
        placed.add(panel);
        if (element.parentElement !== slot) this.#move(element, slot);
        element.toggleAttribute(INACTIVE, panel !== this.dock.shownTab(group));
      }
    }
    for (const [panel, element] of elements) {
      if (placed.has(panel)) continue;
      element.removeAttribute(INACTIVE);
      if (hangar && element.parentElement !== hangar) this.#move(element, hangar);
    }
  }

  /** Each side column's content into the side column of the same name, or back to the hangar. */
  placeAsides(): void {
    const root = this.root;
    if (!root) return;
    const hangar = this.hangar();
    const asides = byAttribute(root, 'data-dock-aside');
    for (const [name, element] of this.#elements(ASIDE_PANEL, root, hangar)) {
      const home = asides.get(name) ?? hangar;
      if (home && element.parentElement !== home) this.#move(element, home);
    }
  }

  /** Takes the panels out of a slot whose group view goes away, before they are lost with it. */
  rescue(slot: Element): void {
    const hangar = this.hangar();
    if (!hangar) return;
    for (const element of [...slot.children]) {
      if (element.hasAttribute(PANEL) || element.hasAttribute(ASIDE_PANEL)) {
        element.removeAttribute(INACTIVE);
        this.#move(element as HTMLElement, hangar);
      }
    }
  }

  #elements(attribute: string, root: HTMLElement, hangar: HTMLElement | null): Map<string, HTMLElement> {
    const found = new Map<string, HTMLElement>();
    for (const scope of hangar && !root.contains(hangar) ? [root, hangar] : [root]) {
      for (const [id, element] of byAttribute(scope, attribute)) {
        if (id !== '' && !found.has(id) && element instanceof HTMLElement) found.set(id, element);
      }
    }
    // An element that left the document inside one of the dock's own holders (a side column that closed, a group
    // rebuilt) was taken away by the dock, not by its screen: it is still the screen's and comes back. One that its
    // screen removed has no parent any more and is forgotten.
    const known = this.#known.get(attribute) ?? new Map<string, HTMLElement>();
    for (const [id, element] of known) {
      const holder = element.parentElement;
      const takenByDock =
        !element.isConnected &&
        holder !== null &&
        (holder.hasAttribute('data-dock-slot') || holder.hasAttribute('data-dock-aside'));
      if (!found.has(id) && takenByDock && element.getAttribute(attribute) === id) found.set(id, element);
    }
    this.#known.set(attribute, new Map(found));
    return found;
  }

  #move(element: HTMLElement, into: Element): void {
    if (element.isConnected) this.#scroll.note(element);
    into.append(element);
    this.#scroll.restore(element);
  }
}

// The panels the window's areas bring to the dock: each area registers its own, as descriptors, and the dock offers
// only panels that exist and apply to the focused tab.
import { Injectable, InjectionToken, computed, signal, type Type } from '@angular/core';
import type { Edge } from './dock/dock-panels';

export interface PanelDescriptor {
  readonly id: string;
  readonly icon: string;
  /** The edge it opens at when it has no group to join. */
  readonly home: Edge;
  /** Whether it applies to the focused tab now (say, only over a connection that has a shell); always when left out. */
  readonly applies?: () => boolean;
  /** The component that draws it, loaded on first use. */
  readonly load: () => Promise<Type<unknown>>;
}

/** The id of the panel the dock built a component for: one component may serve several panels. */
export const DOCK_PANEL = new InjectionToken<string>('DOCK_PANEL');

@Injectable({ providedIn: 'root' })
export class PanelRegistry {
  readonly #panels = signal<ReadonlyMap<string, PanelDescriptor>>(new Map());

  /** Every registered panel by id. */
  readonly panels = this.#panels.asReadonly();
  readonly ids = computed(() => [...this.#panels().keys()]);

  /** Adds the panels (a later one with the same id replaces an earlier); the function returned takes them out. */
  register(panels: readonly PanelDescriptor[]): () => void {
    this.#panels.update((map) => new Map([...map, ...panels.map((panel) => [panel.id, panel] as const)]));
    return () =>
      this.#panels.update(
        (map) => new Map([...map].filter(([id, panel]) => !panels.some((gone) => gone.id === id && gone === panel))),
      );
  }

  get(id: string): PanelDescriptor | undefined {
    return this.#panels().get(id);
  }

  /** The panel exists and applies to the focused tab. */
  applies(id: string): boolean {
    const panel = this.get(id);
    return panel !== undefined && (panel.applies?.() ?? true);
  }
}

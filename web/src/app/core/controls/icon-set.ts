// Icons by their set's names ("alert-circle"). The core ones are part of the page; the first name outside them loads
// the whole set once, and until it has arrived the folder icon stands in.
import { Injectable, signal } from '@angular/core';
import { CORE_ICONS } from './icons-core';
import type { IconNode } from './icon-node';

export const STAND_IN_ICON = 'folder';

/** "alert-circle" → "AlertCircle", the key of the full set. */
function pascalName(name: string): string {
  return name
    .split('-')
    .map((part) => part.charAt(0).toUpperCase() + part.slice(1))
    .join('');
}

@Injectable({ providedIn: 'root' })
export class IconSet {
  readonly #full = signal<Readonly<Record<string, IconNode>> | null>(null);
  #loading: Promise<void> | null = null;

  /** The drawing for the name; reactive, so a drawing shown as the stand-in is replaced once the set is here. */
  node(name: string): IconNode {
    const core = CORE_ICONS[name];
    if (core) return core;
    const full = this.#full();
    if (full) return full[pascalName(name)] ?? CORE_ICONS[STAND_IN_ICON];
    void this.#loadFull();
    return CORE_ICONS[STAND_IN_ICON];
  }

  #loadFull(): Promise<void> {
    this.#loading ??= import('lucide').then(
      ({ icons }) => this.#full.set(icons as unknown as Record<string, IconNode>),
      (error: unknown) => {
        console.warn('jeu d’icônes complet indisponible', error);
        this.#loading = null;
      },
    );
    return this.#loading;
  }
}

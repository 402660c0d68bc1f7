// The palette's command registry: each area contributes its commands as it contributes panels, and may offer the
// command that goes to a typed absolute path.
import { Injectable, computed, signal } from '@angular/core';
import type { PaletteCommand } from './palette-command';

/** Where a source's commands stand in the list, lowest first. */
export const PALETTE_RANK = {
  tab: 10,
  look: 40,
  app: 50,
  files: 60,
  browse: 70,
  filters: 80,
  modules: 90,
} as const;

export interface PaletteSource {
  readonly rank: number;
  /** Read inside a computation: the list follows whatever the commands depend on. */
  readonly commands: () => readonly PaletteCommand[];
  /** The command that lists a typed absolute path, when this source can go there. */
  readonly goto?: (path: string) => PaletteCommand | null;
}

@Injectable({ providedIn: 'root' })
export class PaletteCommands {
  readonly #sources = signal<readonly PaletteSource[]>([]);

  /** Every contributed command, sources in rank order (equal ranks in the order they came). */
  readonly commands = computed(() =>
    [...this.#sources()].sort((a, b) => a.rank - b.rank).flatMap((source) => source.commands()),
  );

  /** Adds the source; the function returned takes it out. */
  register(source: PaletteSource): () => void {
    this.#sources.update((sources) => [...sources, source]);
    return () => this.#sources.update((sources) => sources.filter((other) => other !== source));
  }

  /** The first source's command for the path, if any can go there. */
  goto(path: string): PaletteCommand | null {
    for (const source of this.#sources()) {
      const command = source.goto?.(path) ?? null;
      if (command) return command;
    }
    return null;
  }
}

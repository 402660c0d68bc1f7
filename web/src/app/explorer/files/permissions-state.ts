// Which entry the permissions dialog edits, one per tab session; null while the dialog is closed.
import { Injectable, signal } from '@angular/core';
import type { ListingEntry } from '../../sessions/directory-listing';

export interface PermissionsTarget {
  readonly entry: ListingEntry;
  readonly path: string;
}

@Injectable()
export class PermissionsState {
  readonly #state = signal<PermissionsTarget | null>(null);
  readonly state = this.#state.asReadonly();

  open(entry: ListingEntry, path: string): void {
    this.#state.set({ entry, path });
  }

  close(): void {
    this.#state.set(null);
  }
}

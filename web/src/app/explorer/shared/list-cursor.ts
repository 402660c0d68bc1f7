// The row the arrow keys last moved to in a pane's list. With shift the listing's anchor stays put, so the moving end
// is kept here; Enter acts on it by name, never on whichever row element happens to hold the focus after a scroll.
import type { DirectoryListing, ListingEntry } from '../../sessions/directory-listing';

export class ListCursor {
  #name: string | null = null;

  set(name: string | null): void {
    this.#name = name;
  }

  /** The row keys act from: the one last moved to while it is still listed, else the selection's anchor. */
  current(listing: DirectoryListing): string | null {
    const name = this.#name;
    if (name !== null && listing.filteredEntries().some((entry) => entry.name === name)) return name;
    return listing.focused();
  }

  /** The entry the cursor names, when it is listed. */
  entry(listing: DirectoryListing): ListingEntry | undefined {
    const name = this.current(listing);
    return name === null ? undefined : listing.filteredEntries().find((entry) => entry.name === name);
  }

  /** One row down (1) or up (-1): selects it alone, or extends the selection from the anchor with shift. */
  move(listing: DirectoryListing, step: number, extend: boolean): string | null {
    const next = listing.neighbour(this.current(listing), step);
    if (next === null) return null;
    if (extend) listing.extendTo(next);
    else listing.selectOnly(next);
    this.#name = next;
    return next;
  }
}

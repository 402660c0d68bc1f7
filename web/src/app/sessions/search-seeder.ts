// How the explorer starts the tab's remote search from a folder or a shortcut without knowing the area that runs it:
// the tab host provides the tab's search under this token.
import { InjectionToken } from '@angular/core';

export interface SearchSeeder {
  /** A non-empty query replaces the current one; the scope becomes the folder given, or the displayed one. */
  seed(query?: string, scope?: string | null): void;
}

export const SEARCH_SEEDER = new InjectionToken<SearchSeeder>('SEARCH_SEEDER');

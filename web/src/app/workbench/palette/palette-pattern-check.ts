// The regular-expression filter asks one question of a pattern: which of its constructions would the server-side
// search not understand. The search tools own that check and the app root provides it under this token; without
// it (a test of the palette alone) the palette warns of nothing.
import { InjectionToken } from '@angular/core';

/** The names of the constructions the server-side search would not understand ("une anticipation (?=…)", …). */
export type PalettePatternCheck = (pattern: string) => readonly string[];

/** Where no portability check is provided: it names no construction. */
export const awaitingSearchPatternCheck: PalettePatternCheck = () => [];

export const PALETTE_PATTERN_CHECK = new InjectionToken<PalettePatternCheck>('PALETTE_PATTERN_CHECK', {
  providedIn: 'root',
  factory: () => awaitingSearchPatternCheck,
});

// With the regular-expression filter on, the palette explains the typed pattern. The search tools own the explainer
// and the app root provides its loader under this token, so that its code arrives only when the filter is first
// used; without it (a test of the palette alone) the palette explains nothing.
import { InjectionToken } from '@angular/core';

/** A pattern read in plain words: the sentence, up to three names it matches, its symbols, or its first error. */
export interface PaletteExplanation {
  readonly plain: string;
  readonly samples: readonly string[];
  readonly legend: readonly { readonly symbol: string; readonly meaning: string }[];
  /** `index` is 0-based, −1 when the position is not known. */
  readonly error: { readonly message: string; readonly index: number } | null;
}

export type PaletteExplainer = (pattern: string) => PaletteExplanation;
export type PaletteExplainerLoader = () => Promise<PaletteExplainer>;

/** Where no explainer is provided: every pattern reads as nothing, so nothing is shown. */
export const explainsNothing: PaletteExplainerLoader = () =>
  Promise.resolve(() => ({ plain: '', samples: [], legend: [], error: null }));

export const PALETTE_PATTERN_EXPLAINER = new InjectionToken<PaletteExplainerLoader>('PALETTE_PATTERN_EXPLAINER', {
  providedIn: 'root',
  factory: () => explainsNothing,
});

// The seam through which the look area lends core's and the sessions' screens its brand mark (`app-brand-mark`).
import { InjectionToken, type Type } from '@angular/core';

/** Loads a component with the boolean input `plate`; its own chunk, so the first page does not wait for it. */
export const BRAND_MARK = new InjectionToken<(() => Promise<Type<unknown>>) | null>('BRAND_MARK', {
  providedIn: 'root',
  factory: () => null,
});

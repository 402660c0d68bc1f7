// The window's dictionaries as the i18n service receives them: the French tree, part of the code loaded at start,
// and a loader for the English one, its own chunk. The core alone knows only its own texts; the window's root hands
// in the full ones, composed above every area.
import { InjectionToken } from '@angular/core';
import type { DictionaryTree } from './dictionary';
import { coreFr } from './fr';

export interface Dictionaries {
  readonly french: DictionaryTree;
  readonly english: () => Promise<DictionaryTree>;
}

export const DICTIONARIES = new InjectionToken<Dictionaries>('DICTIONARIES', {
  providedIn: 'root',
  factory: () => ({ french: coreFr, english: () => import('./en').then(({ coreEn }) => coreEn) }),
});

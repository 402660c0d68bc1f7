// Hands the window's full dictionaries to the i18n service; English stays a chunk of its own.
import type { Provider } from '@angular/core';
import { DICTIONARIES } from './core/i18n/dictionaries';
import { fr } from './dictionary.fr';

export function provideDictionaries(): Provider {
  return {
    provide: DICTIONARIES,
    useValue: { french: fr, english: () => import('./dictionary.en').then(({ en }) => en) },
  };
}

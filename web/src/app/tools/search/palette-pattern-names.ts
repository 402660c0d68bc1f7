// The palette's regex filter warns of what the server's search would not understand, and explains the pattern, both
// in the window's language.
import { type Provider, inject } from '@angular/core';
import { I18nService } from '../../core/i18n/i18n.service';
import { PALETTE_PATTERN_CHECK } from '../../workbench/palette/palette-pattern-check';
import { PALETTE_PATTERN_EXPLAINER } from '../../workbench/palette/palette-pattern-explainer';
import { checkPattern, constructNames } from './pattern-check';

export function providePalettePatternCheck(): Provider {
  return {
    provide: PALETTE_PATTERN_CHECK,
    useFactory: () => {
      const i18n = inject(I18nService);
      return (pattern: string) => constructNames((key) => i18n.t(key), checkPattern(pattern).notPortable);
    },
  };
}

/** The explainer is its own chunk: fetched when the palette first needs it. */
export function providePalettePatternExplainer(): Provider {
  return {
    provide: PALETTE_PATTERN_EXPLAINER,
    useFactory: () => {
      const i18n = inject(I18nService);
      return async () => {
        const { explainPattern } = await import('./pattern-explainer');
        return (pattern: string) => explainPattern(pattern, (key, params) => i18n.t(key, params));
      };
    },
  };
}

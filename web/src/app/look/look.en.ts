// The look's English texts.
import type { DictionaryTree } from '../core/i18n/dictionary';

export const lookEn = {
  themes: { auto: 'Automatic', light: 'Light', dark: 'Dark', contrast: 'Contrast' },
  commands: {
    theme: 'Theme {name}',
    themeKeywords: 'theme colour appearance',
    accent: 'Accent {name}',
    accentKeywords: 'accent colour hue appearance',
    hint: 'appearance',
  },
} as const satisfies DictionaryTree;

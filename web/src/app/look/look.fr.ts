// The look's French texts.
export const lookFr = {
  themes: { auto: 'Automatique', light: 'Clair', dark: 'Sombre', contrast: 'Contraste' },
  commands: {
    theme: 'Thème {name}',
    themeKeywords: 'thème couleur apparence',
    accent: 'Accent {name}',
    accentKeywords: 'accent couleur teinte apparence',
    hint: 'apparence',
  },
} as const;

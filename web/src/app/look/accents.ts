// The accents and theme choices: what each is called, how it looks in a swatch, and which are hidden until unlocked.

export type ThemePreference = 'auto' | 'light' | 'dark' | 'contrast';
export type Theme = Exclude<ThemePreference, 'auto'>;

export const THEME_CHOICES: readonly { readonly value: ThemePreference; readonly icon: string }[] = [
  { value: 'auto', icon: 'monitor' },
  { value: 'light', icon: 'sun' },
  { value: 'dark', icon: 'moon' },
  { value: 'contrast', icon: 'contrast' },
];

export type Accent = 'velmar' | 'unloved' | 'jade' | 'unicorn' | 'blahaj' | 'stars' | 'rainbow';

export interface AccentInfo {
  readonly value: Accent;
  readonly label: string;
  readonly swatch: string;
  readonly glow: readonly [string, string];
  readonly hidden: boolean;
}

/** Accent names are brand words, the same in every language. */
export const ACCENTS: readonly AccentInfo[] = [
  { value: 'velmar', label: 'Velmar', swatch: '#5b7fa6', glow: ['#5b7fa6', '#7da3cc'], hidden: false },
  { value: 'unloved', label: 'Unloved', swatch: '#d81e4a', glow: ['#d81e4a', '#ff7f9d'], hidden: false },
  { value: 'jade', label: 'Jade', swatch: '#2f9e6e', glow: ['#2f9e6e', '#5fc79b'], hidden: false },
  { value: 'unicorn', label: 'Unicorn', swatch: '#e0559f', glow: ['#e0559f', '#c19bff'], hidden: true },
  { value: 'blahaj', label: 'Blåhaj', swatch: '#5b88a6', glow: ['#406e8d', '#a9cde5'], hidden: true },
  { value: 'stars', label: 'Stars', swatch: '#6f7bd6', glow: ['#2a3570', '#9fb2f0'], hidden: true },
  { value: 'rainbow', label: 'Rainbow', swatch: '#c86bd8', glow: ['#ff5f6d', '#5f9dff'], hidden: true },
];

export function isAccent(value: unknown): value is Accent {
  return ACCENTS.some((accent) => accent.value === value);
}

export function isThemePreference(value: unknown): value is ThemePreference {
  return THEME_CHOICES.some((choice) => choice.value === value);
}

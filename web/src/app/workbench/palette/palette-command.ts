// What the command palette offers: commands in five categories, and the filters that narrow them.

export type PaletteCategory = 'fichiers' | 'chemins' | 'commandes' | 'profils' | 'filtres';

/** The order the groups are shown in. */
export const PALETTE_CATEGORIES: readonly PaletteCategory[] = [
  'fichiers',
  'chemins',
  'commandes',
  'profils',
  'filtres',
];

export type PaletteOption = 'regex' | 'casse' | 'dossiers';

export const PALETTE_OPTIONS: readonly PaletteOption[] = ['regex', 'casse', 'dossiers'];

/** More would crowd the field and the user would lose track of what narrows the list. */
export const MAX_FILTERS = 6;

export interface PaletteCommand {
  readonly id: string;
  readonly category: PaletteCategory;
  readonly label: string;
  readonly detail?: string;
  readonly icon: string;
  /** The short word shown at the right of the row. */
  readonly hint: string;
  /** Extra words the search matches, never shown. */
  readonly keywords?: string;
  readonly run: () => void;
  /** Running keeps the palette open and clears the query. */
  readonly keepOpen?: boolean;
  /** What Enter does instead of `run`. */
  readonly commit?: () => void;
  readonly commitHint?: string;
}

export interface PaletteFilter {
  readonly kind: 'scope' | 'option';
  readonly key: string;
  readonly label: string;
}

// What the palette shows for a query and its filters: which commands match, how they rank, and the groups drawn.
import { PALETTE_CATEGORIES, type PaletteCategory, type PaletteCommand } from './palette-command';
import type { PalettePatternCheck } from './palette-pattern-check';

/** How many rows a group shows before its "see the others" button. */
export const GROUP_PREVIEW = 4;
/** The most a group shows at all. */
export const GROUP_FULL = 200;

export interface PaletteGroup {
  readonly category: PaletteCategory;
  readonly items: readonly PaletteCommand[];
  readonly total: number;
  readonly hidden: number;
}

export interface PaletteQuery {
  readonly commands: readonly PaletteCommand[];
  readonly query: string;
  readonly scope: PaletteCategory | null;
  readonly regex: boolean;
  readonly caseSensitive: boolean;
  readonly expanded: ReadonlySet<PaletteCategory>;
  /** The go-to command for a typed absolute path; null when the tab cannot go anywhere. */
  readonly goto: (path: string) => PaletteCommand | null;
  readonly check: PalettePatternCheck;
}

export interface PaletteView {
  readonly groups: readonly PaletteGroup[];
  /** The regular-expression engine's refusal of the pattern ('' when it gave no message); null for a valid one. */
  readonly patternError: string | null;
  /** The constructions the server-side search would not understand. */
  readonly warnings: readonly string[];
  readonly total: number;
}

function searchedText(command: PaletteCommand): string {
  return `${command.label} ${command.detail ?? ''} ${command.keywords ?? ''}`;
}

/** 3: the label starts with the query; 2: a word does; 1: the text holds it; 0: none of these. */
export function rankOf(command: PaletteCommand, query: string): number {
  const wanted = query.toLowerCase();
  if (command.label.toLowerCase().startsWith(wanted)) return 3;
  const text = searchedText(command).toLowerCase();
  if (text.split(/[\s/.,:;!?()«»"'’_-]+/u).some((word) => word.startsWith(wanted))) return 2;
  return text.includes(wanted) ? 1 : 0;
}

type Matcher = { readonly test: (text: string) => boolean } | { readonly error: string };

function matcherFor(query: string, regex: boolean, caseSensitive: boolean): Matcher {
  if (query === '') return { test: () => true };
  if (!regex) {
    const wanted = caseSensitive ? query : query.toLowerCase();
    return { test: (text) => (caseSensitive ? text : text.toLowerCase()).includes(wanted) };
  }
  try {
    const pattern = new RegExp(query, caseSensitive ? '' : 'i');
    return { test: (text) => pattern.test(text) };
  } catch (error) {
    return { error: error instanceof Error ? error.message : '' };
  }
}

export function paletteView(input: PaletteQuery): PaletteView {
  const query = input.query.trim();
  if (query.startsWith('/')) {
    const goto = input.goto(query);
    if (goto)
      return {
        groups: [{ category: 'chemins', items: [goto], total: 1, hidden: 0 }],
        patternError: null,
        warnings: [],
        total: 1,
      };
  }
  const matcher = matcherFor(query, input.regex, input.caseSensitive);
  if ('error' in matcher) return { groups: [], patternError: matcher.error, warnings: [], total: 0 };
  const warnings = input.regex && query !== '' ? input.check(query) : [];

  let matching = input.commands.filter(
    (command) => (input.scope === null || command.category === input.scope) && matcher.test(searchedText(command)),
  );
  if (query !== '' && !input.regex) {
    // Array sort is stable: equal ranks keep the list's order.
    const ranks = new Map(matching.map((command) => [command, rankOf(command, query)]));
    matching = [...matching].sort((a, b) => ranks.get(b)! - ranks.get(a)!);
  }

  const byCategory = PALETTE_CATEGORIES.map((category) => ({
    category,
    all: matching.filter((command) => command.category === category),
  })).filter((group) => group.all.length > 0);
  const groups = byCategory.map(({ category, all }) => {
    const full = input.scope !== null || byCategory.length === 1 || input.expanded.has(category);
    const items = all.slice(0, full ? GROUP_FULL : GROUP_PREVIEW);
    return { category, items, total: all.length, hidden: all.length - items.length };
  });
  return { groups, patternError: null, warnings, total: matching.length };
}

import { describe, expect, it } from 'vitest';
import type { PaletteCategory, PaletteCommand } from './palette-command';
import { GROUP_FULL, paletteView, rankOf, type PaletteQuery } from './palette-match';
import { awaitingSearchPatternCheck } from './palette-pattern-check';

const command = (id: string, label: string, more: Partial<PaletteCommand> = {}): PaletteCommand => ({
  id,
  category: 'commandes',
  label,
  icon: 'x',
  hint: '',
  run: () => {},
  ...more,
});

// The tab's commands in their list order, with their real labels and keywords.
const TAB = [
  command('refresh', 'Actualiser le dossier', { keywords: 'recharger refresh' }),
  command('compare', 'Comparer deux fichiers'),
  command('up', 'Dossier parent', { keywords: 'remonter parent' }),
  command('anchor:set', 'Ancrer ce dossier pour la connexion', {
    keywords: 'ancre arrivée départ démarrage point de chute dossier par défaut',
  }),
  command('settings', 'Ouvrir les réglages', { keywords: 'préférences paramètres options' }),
  command('file:separe', 'separe.txt', { category: 'fichiers' }),
  command('file:apart', 'apart.txt', { category: 'fichiers' }),
];

const files = (count: number) =>
  Array.from({ length: count }, (_, i) => command(`file:${i}`, `f${i}.txt`, { category: 'fichiers' }));

function view(over: Partial<PaletteQuery>) {
  return paletteView({
    commands: TAB,
    query: '',
    scope: null,
    regex: false,
    caseSensitive: false,
    expanded: new Set(),
    goto: (path) => command(`goto:${path}`, `Aller à ${path}`, { category: 'chemins' }),
    check: awaitingSearchPatternCheck,
    ...over,
  });
}
const ids = (over: Partial<PaletteQuery>) => view(over).groups.flatMap((group) => group.items.map((item) => item.id));

describe('ranking', () => {
  it.each<[string, string, number]>([
    ['the label starts with it', 'Parent du dossier', 3],
    ['a word starts with it', 'Voir le dossier parent', 2],
    ['a word of the keywords starts with it', 'Ouvrir les réglages', 2],
    ['the text only holds it', 'séparé', 1],
    ['nowhere', 'Actualiser', 0],
  ])('%s', (_case, label, rank) => {
    const keywords = label === 'Ouvrir les réglages' ? 'paramètres' : undefined;
    expect(rankOf(command('c', label, keywords ? { keywords } : {}), 'PAR')).toBe(rank);
  });

  it('puts "Dossier parent" first for "par", ties in the list order, mere containers after', () => {
    expect(ids({ query: ' par ' })).toEqual(['file:separe', 'file:apart', 'up', 'anchor:set', 'settings', 'compare']);
    expect(view({ query: 'par' }).groups.find((group) => group.category === 'commandes')?.items[0].label).toBe(
      'Dossier parent',
    );
  });
});

describe('groups', () => {
  const many = [...files(250), ...TAB];
  it.each<[string, Partial<PaletteQuery>, Partial<Record<PaletteCategory, [number, number]>>]>([
    ['four per group with several groups', {}, { fichiers: [4, 252], commandes: [4, 5] }],
    ['at most 200 with a scope', { scope: 'fichiers' }, { fichiers: [GROUP_FULL, 252] }],
    ['up to 200 when one group is left', { query: 'txt' }, { fichiers: [GROUP_FULL, 252] }],
    [
      'up to 200 once expanded',
      { expanded: new Set(['fichiers']) },
      { fichiers: [GROUP_FULL, 252], commandes: [4, 5] },
    ],
  ])('%s', (_case, over, expected) => {
    const shown = Object.fromEntries(
      view({ commands: many, ...over }).groups.map((group) => [group.category, [group.items.length, group.total]]),
    );
    expect(shown).toEqual(expected);
  });

  it('orders the groups by category and drops empty ones', () => {
    const commands = [command('filter:regex', 'regex', { category: 'filtres' }), ...TAB];
    expect(view({ commands }).groups.map((group) => group.category)).toEqual(['fichiers', 'commandes', 'filtres']);
  });

  it('offers only the go-to for an absolute path, letter case kept', () => {
    const shown = view({ query: '  /Var/Log ' });
    expect(shown.groups).toHaveLength(1);
    expect(shown.groups[0].category).toBe('chemins');
    expect(shown.groups[0].items.map((item) => item.label)).toEqual(['Aller à /Var/Log']);
  });

  it('matches a path as text when the tab cannot go anywhere', () => {
    expect(ids({ query: '/x', goto: () => null })).toEqual([]);
  });
});

describe('matching', () => {
  it.each<[string, Partial<PaletteQuery>, string[]]>([
    ['case ignored by default', { query: 'DOSSIER P' }, ['up', 'anchor:set']],
    ['case kept with the option', { query: 'DOSSIER P', caseSensitive: true }, []],
    ['the detail is searched', { commands: [command('a', 'A', { detail: '/srv/www' })], query: 'www' }, ['a']],
    ['a regular expression', { query: '^(dossier|ouvrir) ', regex: true }, ['up', 'settings']],
    [
      'a regular expression keeps the list order',
      { query: 'par', regex: true },
      ['file:separe', 'file:apart', 'compare', 'up', 'anchor:set', 'settings'],
    ],
    ['a regular expression with case kept', { query: '^dossier', regex: true, caseSensitive: true }, []],
    [
      'an empty regular expression matches everything',
      { query: ' ', regex: true },
      // Two groups: four of the five commands shown.
      ['file:separe', 'file:apart', 'refresh', 'compare', 'up', 'anchor:set'],
    ],
  ])('%s', (_case, over, expected) => {
    expect(ids(over)).toEqual(expected);
  });

  it('gives the engine message of an invalid pattern and no result', () => {
    const shown = view({ query: 'a(b', regex: true });
    expect(shown.groups).toEqual([]);
    expect(shown.total).toBe(0);
    let engine = '';
    try {
      new RegExp('a(b', 'i');
    } catch (error) {
      engine = (error as Error).message;
    }
    expect(shown.patternError).toBe(engine);
    expect(shown.patternError).not.toBe('');
  });

  it('passes the pattern to the portability check, and only with the regex option', () => {
    const asked: string[] = [];
    const check = (pattern: string) => {
      asked.push(pattern);
      return ['une anticipation (?=…)'];
    };
    expect(view({ query: 'a(?=b)', regex: true, check }).warnings).toEqual(['une anticipation (?=…)']);
    expect(view({ query: 'a(?=b)', check }).warnings).toEqual([]);
    expect(asked).toEqual(['a(?=b)']);
    expect(awaitingSearchPatternCheck('a(?=b)')).toEqual([]);
  });
});

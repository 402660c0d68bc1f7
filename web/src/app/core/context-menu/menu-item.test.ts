import { describe, expect, it } from 'vitest';
import { foldText, menuRows, type MenuItem } from './menu-item';

const ITEMS: MenuItem[] = [
  { label: 'Ouvrir', action: () => {} },
  { label: '', divider: true },
  { label: 'Copier', children: [{ label: 'Le nom' }, { label: 'Le chemin' }] },
  { label: 'Renommer…' },
  { label: 'Supprimer définitivement', danger: true },
  { label: 'Élément masqué' },
];

const shown = (query: string) =>
  menuRows(ITEMS, query).map((row) => (row.prefix ? `${row.prefix} ${row.item.label}` : row.item.label));

describe('menu rows', () => {
  it('are the items as given, dividers included, without a query', () => {
    expect(menuRows(ITEMS, '').map((row) => row.item)).toEqual(ITEMS);
  });

  it.each([
    ['supp', ['Supprimer définitivement']],
    ['che', ['Copier › Le chemin']],
    ['cop', ['Copier']],
    ['le', ['Copier › Le nom', 'Copier › Le chemin', 'Élément masqué']],
    ['DEFINITIVE', ['Supprimer définitivement']],
    ['élé', ['Élément masqué']],
    ['ele', ['Élément masqué']],
    ['zzz', []],
  ])('filtered by "%s" keep %j', (query, expected) => {
    expect(shown(query)).toEqual(expected);
  });

  it('fold accents and case both ways', () => {
    expect(foldText('Élément')).toBe('element');
    expect(foldText('définitivement').includes(foldText('é'))).toBe(true);
    expect(foldText('Renommer').includes(foldText('É'))).toBe(true);
  });
});

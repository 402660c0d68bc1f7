import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import type { PaletteFilter } from './palette-command';
import { PaletteService } from './palette-service';

const option = (key: string): PaletteFilter => ({ kind: 'option', key, label: key });
const scope = (key: string): PaletteFilter => ({ kind: 'scope', key, label: key });

describe('the palette filters', () => {
  it.each<[string, PaletteFilter[], string[], boolean]>([
    ['options are appended', [option('regex'), option('casse')], ['regex', 'casse'], false],
    ['a key already present is not added again', [option('regex'), option('regex')], ['regex'], false],
    ['a scope goes first', [option('regex'), scope('fichiers')], ['fichiers', 'regex'], false],
    [
      'a scope replaces the other scope',
      [scope('fichiers'), option('casse'), scope('commandes')],
      ['commandes', 'casse'],
      false,
    ],
    ['a seventh is refused', ['a', 'b', 'c', 'd', 'e', 'f', 'g'].map(option), ['a', 'b', 'c', 'd', 'e', 'f'], true],
    [
      'a scope is refused too once six are set',
      [...['a', 'b', 'c', 'd', 'e', 'f'].map(option), scope('x')],
      ['a', 'b', 'c', 'd', 'e', 'f'],
      true,
    ],
  ])('%s', (_case, added, keys, refused) => {
    const palette = TestBed.inject(PaletteService);
    for (const filter of added) palette.addFilter(filter);
    expect(palette.filters().map((filter) => filter.key)).toEqual(keys);
    expect(palette.refused()).toBe(refused);
  });

  it('offers one command per option not set, each setting its option and keeping the palette open', () => {
    const palette = TestBed.inject(PaletteService);
    const offered = () => palette.commands().filter((command) => command.category === 'filtres');
    expect(offered().map((command) => [command.label, command.detail, command.hint, command.keepOpen])).toEqual([
      ['regex', 'le motif est une expression régulière', 'poser', true],
      ['casse', 'respecter les majuscules', 'poser', true],
      ['dossiers', 'ignorer les fichiers', 'poser', true],
    ]);
    offered()[1].run();
    expect(palette.hasOption('casse')).toBe(true);
    expect(offered().map((command) => command.id)).toEqual(['filter:regex', 'filter:dossiers']);
  });

  it('restricts to a category by its name in lower case, and cannot open without a settled tab', () => {
    const palette = TestBed.inject(PaletteService);
    palette.restrictTo('commandes');
    expect(palette.filters()).toEqual([{ kind: 'scope', key: 'commandes', label: 'commandes' }]);
    palette.toggle();
    expect(palette.open()).toBe(false);
  });
});

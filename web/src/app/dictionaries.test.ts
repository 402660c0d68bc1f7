import { describe, expect, it } from 'vitest';
import { flatten, placeholdersOf } from './core/i18n/dictionary';
import { en } from './dictionary.en';
import { fr } from './dictionary.fr';
import { tornelFr } from './tornel/tornel.fr';
import { gitFr } from './tools/git/git.fr';
import { toolsPanelsFr } from './tools/tools-panels.fr';

// Placeholder names the dictionaries may use.
const KNOWN_PLACEHOLDERS = new Set(
  'banner brightness code command commit count cursor date detail dirs display done error expected height host list max millis min n name os path px range ratio rest root saturation server session shown since size star step title total upstream value version what when where zoom'.split(
    ' ',
  ),
);

describe('the two dictionaries', () => {
  // With the sections lazy areas bring in themselves.
  const french = flatten({ ...fr, tornel: tornelFr, git: gitFr, tools: { ...fr.tools, ...toolsPanelsFr } });
  const english = flatten(en);

  it('hold the same keys', () => {
    expect([...english.keys()].sort()).toEqual([...french.keys()].sort());
  });

  it('use the same placeholders in every text, all of them known names', () => {
    const mismatched = [...french].filter(([key, text]) => {
      const other = english.get(key) ?? '';
      return placeholdersOf(text).join() !== placeholdersOf(other).join();
    });
    expect(mismatched.map(([key]) => key)).toEqual([]);
    const unknown = [...french.values()].flatMap(placeholdersOf).filter((name) => !KNOWN_PLACEHOLDERS.has(name));
    expect(unknown).toEqual([]);
  });

  it('have no empty text', () => {
    expect([...french, ...english].filter(([, text]) => text.trim() === '').map(([key]) => key)).toEqual([]);
  });
});

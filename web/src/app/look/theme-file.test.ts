import { describe, expect, it } from 'vitest';
import { DEFAULT_RECORD } from './appearance-rules';
import { fileColour, readThemeFile, themeFileName, themeFileText, themeSlug } from './theme-file';

const file = (over: Record<string, unknown>) => JSON.stringify({ app: 'Velmar', kind: 'theme', format: 1, ...over });

describe('theme file names', () => {
  it.each([
    ['Été indien!', 'ete-indien'],
    ['?!…', 'sans-nom'],
    ['', 'sans-nom'],
    ['  Nuit  Bleue  ', 'nuit-bleue'],
    ['a'.repeat(39) + ' b', 'a'.repeat(39)],
    ['x'.repeat(50), 'x'.repeat(40)],
  ])('%j is written under the slug %j', (name, slug) => {
    expect(themeSlug(name)).toBe(slug);
    expect(themeFileName(name)).toBe(`velmar-theme-${slug}.json`);
  });
});

describe('writing a theme file', () => {
  it('writes the whole look, indented by two spaces, and reads back as it was', () => {
    const text = themeFileText({
      name: ' Nuit ',
      base: 'contrast',
      accent: 'stars',
      tokens: { text: '#ffffff' },
      appearance: DEFAULT_RECORD,
    });
    expect(text.split('\n').slice(0, 5)).toEqual([
      '{',
      '  "app": "Velmar",',
      '  "kind": "theme",',
      '  "format": 1,',
      '  "name": "Nuit",',
    ]);
    expect(readThemeFile(text)).toEqual({
      ok: true,
      theme: {
        name: 'Nuit',
        base: 'contrast',
        accent: 'stars',
        custom: { tokens: { text: '#ffffff' } },
        appearance: DEFAULT_RECORD,
      },
    });
  });
});

describe('reading a theme file, whole or not at all', () => {
  it.each<[string, string, unknown]>([
    ['unparseable text', '{"app": "Velmar",', { reason: 'unreadable' }],
    ['another program', JSON.stringify({ app: 'Autre', kind: 'theme' }), { reason: 'foreign' }],
    ['the wrong kind', JSON.stringify({ app: 'Velmar', kind: 'settings' }), { reason: 'foreign' }],
    ['a list', '[1]', { reason: 'foreign' }],
    ['a name that is a number', file({ name: 3 }), { reason: 'member', member: 'name' }],
    ['a base that is a list', file({ base: ['dark'] }), { reason: 'member', member: 'base' }],
    ['an accent that is true', file({ accent: true }), { reason: 'member', member: 'accent' }],
    ['tokens as text', file({ tokens: '#ffffff' }), { reason: 'member', member: 'tokens' }],
    ['tokens as a list', file({ tokens: ['#ffffff'] }), { reason: 'member', member: 'tokens' }],
    ['an appearance that is null', file({ appearance: null }), { reason: 'member', member: 'appearance' }],
    ['a token of four digits', file({ tokens: { text: '#ffff' } }), { reason: 'token', member: 'text' }],
    ['a token of eight digits', file({ tokens: { accent: '#ffffffff' } }), { reason: 'token', member: 'accent' }],
    ['a token that is a number', file({ tokens: { border: 255 } }), { reason: 'token', member: 'border' }],
    ['a token with more after it', file({ tokens: { text: '#fff;x' } }), { reason: 'token', member: 'text' }],
  ])('refuses %s', (_case, text, refusal) => expect(readThemeFile(text)).toEqual({ ok: false, refusal }));

  it('takes three and six digits, spells three out, ignores unknown tokens and keeps no empty theme', () => {
    const read = readThemeFile(file({ tokens: { text: '#ABC', accent: '#00aa00', glitter: 'nonsense' } }));
    expect(read).toMatchObject({ ok: true, theme: { custom: { tokens: { text: '#aabbcc', accent: '#00aa00' } } } });
    expect(readThemeFile(file({ tokens: { glitter: '#fff' } }))).toMatchObject({ ok: true, theme: { custom: null } });
  });

  it('applies a hidden accent, passes the appearance through its load rules and leaves out a base it does not know', () => {
    const read = readThemeFile(file({ base: 'sepia', accent: 'unicorn', appearance: { intensity: 'marque', x: 1 } }));
    expect(read).toEqual({
      ok: true,
      theme: {
        name: 'sans-nom',
        base: null,
        accent: 'unicorn',
        custom: null,
        appearance: { ...DEFAULT_RECORD, intensity: 72 },
      },
    });
  });

  it.each([
    ['#abc', '#aabbcc'],
    ['#A1B2C3', '#a1b2c3'],
    ['abc', null],
    ['#abcd', null],
    [12, null],
  ])('reads the colour %j as %j', (value, colour) => expect(fileColour(value)).toBe(colour));
});

import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { I18nService } from '../../core/i18n/i18n.service';
import { PALETTE_PATTERN_CHECK } from '../../workbench/palette/palette-pattern-check';
import { providePalettePatternCheck } from './palette-pattern-names';
import { checkPattern, constructNames, engineErrorText, escapePattern } from './pattern-check';

const NO_CLASS = 'une classe de caractères sans équivalent POSIX';

/** The check with its constructions named as the window shows them. */
function named(pattern: string) {
  const i18n = TestBed.inject(I18nService);
  const check = checkPattern(pattern);
  return { ...check, notPortable: constructNames((key) => i18n.t(key), check.notPortable) };
}

describe('pattern conversion to POSIX', () => {
  it.each([
    ['\\d+\\.log', '[0-9]+\\.log'],
    ['(?:foo|bar)[_a-z0-9]*', '(foo|bar)[a-z0-9_]*'],
    ['[-a]', '[a-]'],
    ['[\\w.]', '[[:alnum:]_.]'],
    ['[.]', '\\.'],
    ['[a]', 'a'],
    ['[^a]', '[^a]'],
    ['[(?=]', '[(?=]'],
    ['\\s\\S\\W\\D', '[[:space:]][^[:space:]][^_[:alnum:]][^0-9]'],
    ['[a^b]', '[ab^]'],
    ['[aab]', '[ab]'],
    ['a.b', 'a.b'],
    ['', ''],
  ])('%s becomes %s', (pattern, posix) => {
    expect(checkPattern(pattern)).toEqual({ valid: true, error: null, notPortable: [], posix });
  });
});

describe('constructions the server would not understand', () => {
  it.each([
    ['a(?=b)', ['une anticipation (?=…)']],
    ['a(?!b)', ['une anticipation négative (?!…)']],
    ['(?<=a)b', ['un retour arrière (?<=…)']],
    ['(?<!a)b', ['un retour arrière négatif (?<!…)']],
    ['(?<name>x)', ['un groupe nommé (?<nom>…)']],
    ['a+?b*?', ['un quantificateur paresseux (*?, +?, {n,m}?)']],
    ['(a)\\1', ['une référence arrière (\\1)']],
    ['[\\D]', ['une classe contenant \\D, \\W ou \\S']],
    ['(?=a)(a)\\1\\1', ['une anticipation (?=…)', 'une référence arrière (\\1)']],
    ['[]a]', [NO_CLASS]],
    ['[\\d-z]', [NO_CLASS]],
    ['[\\b]', [NO_CLASS]],
  ])('%s', (pattern, notPortable) => {
    expect(named(pattern)).toEqual({ valid: true, error: null, notPortable, posix: null });
  });

  it('names them for the palette in the language in use', async () => {
    TestBed.configureTestingModule({ providers: [providePalettePatternCheck()] });
    const check = TestBed.inject(PALETTE_PATTERN_CHECK);
    expect(check('a+?(?=b)')).toEqual(['une anticipation (?=…)', 'un quantificateur paresseux (*?, +?, {n,m}?)']);
    await TestBed.inject(I18nService).use('en');
    expect(check('a+?(?=b)')).toEqual(['a look-ahead (?=…)', 'a lazy quantifier (*?, +?, {n,m}?)']);
    expect(check('a.b')).toEqual([]);
  });

  it('names them in English too', async () => {
    await TestBed.inject(I18nService).use('en');
    expect(named('(?<=a)(a)\\1[\\S]').notPortable).toEqual([
      'a look-behind (?<=…)',
      'a back-reference (\\1)',
      'a class holding \\D, \\W or \\S',
    ]);
    expect(named('[]a]').notPortable).toEqual(['a character class with no POSIX equivalent']);
  });

  it('gives the engine message without its leading part, in lower case', () => {
    const result = checkPattern('(a');
    expect(result).toMatchObject({ valid: false, notPortable: [], posix: null });
    expect(result.error).toBe('unterminated group');
  });

  it.each([
    ['Invalid regular expression: missing )', 'missing )'],
    ['Invalid regular expression: /(a/: Unterminated group', 'unterminated group'],
    ['invalid REGULAR expression:   nothing to repeat', 'nothing to repeat'],
    ['', null],
  ])('the engine message %j reads %j', (message, text) => {
    expect(engineErrorText(message)).toBe(text);
  });

  it('escapes plain text', () => {
    expect(escapePattern('a.b(c)')).toBe('a\\.b\\(c\\)');
    expect(escapePattern('^[x]{1}*+?$|\\')).toBe('\\^\\[x\\]\\{1\\}\\*\\+\\?\\$\\|\\\\');
  });
});

import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { I18nService } from '../../core/i18n/i18n.service';
import { explainPattern } from './pattern-explainer';

const explain = (pattern: string) => {
  const i18n = TestBed.inject(I18nService);
  return explainPattern(pattern, (key, params) => i18n.t(key, params));
};

describe('the pattern explainer', () => {
  it('reads a whole name, with samples it matches and the legend of its symbols in first-use order', () => {
    expect(explain('^log.*\\.txt$')).toEqual({
      plain: "exactement « log », puis n'importe quel caractère, zéro fois ou plus, puis « .txt »",
      samples: ['log.txt', 'logx.txt'],
      legend: [
        { symbol: '^ $', meaning: 'tout le nom' },
        { symbol: '.', meaning: "n'importe quel caractère" },
        { symbol: '*', meaning: 'zéro fois ou plus' },
        { symbol: '\\.', meaning: 'le caractère .' },
      ],
      error: null,
    });
  });

  it.each([
    ['[^abc]+', 'un nom qui contient aucun de abc, une fois ou plus', ['x', 'xx']],
    ['a{2,5}', 'un nom qui contient « a », de 2 à 5 fois', ['aa']],
    ['ab?c', 'un nom qui contient « a », puis éventuellement « b », puis « c »', ['ac', 'abc']],
    ['\\d{3,}', 'un nom qui contient un chiffre, au moins 3 fois', ['777']],
    ['(?:ab)+', 'un nom qui contient « ab », une fois ou plus', ['ab', 'abab']],
    ['(a.b)*', "un nom qui contient (« a », puis n'importe quel caractère, puis « b »), zéro fois ou plus", ['axb']],
    ['cat|dog', 'un nom qui contient « cat », ou bien « dog »', ['cat', 'dog']],
    [
      '(jpe?g|png)$',
      'un nom qui contient « jp », puis éventuellement « e », puis « g » ou « png »',
      ['jpg', 'png', 'jpeg'],
    ],
    ['x{2}()', 'un nom qui contient « x », 2 fois, puis un groupe', ['xx']],
  ])('%s reads %j', (pattern, plain, samples) => {
    const result = explain(pattern);
    expect(result.error).toBeNull();
    expect(result.plain).toBe(plain);
    expect(result.samples).toEqual(samples);
  });

  it.each([
    ['(a', "La parenthèse ouverte en position 1 n'est jamais refermée.", 0],
    ['a)', "La parenthèse fermée en position 2 n'a jamais été ouverte.", 1],
    ['*a', "Le quantificateur « * » n'a rien à répéter.", 0],
    ['ab[cd', "Le crochet ouvert en position 3 n'est jamais refermé.", 2],
    ['ab\\', "La barre oblique finale n'a rien à échapper.", 2],
    ['[(]\\)', null, 0],
  ])('%s points at its first error', (pattern, message, index) => {
    const { error, plain } = explain(pattern);
    expect(error).toEqual(message === null ? null : { message, index });
    if (message !== null) expect(plain).toBe('');
  });

  it("gives the engine's own words, without its prefix, where the scan finds nothing", () => {
    const { error } = explain('a{2,1}');
    expect(error?.index).toBe(-1);
    expect(error?.message).not.toMatch(/^invalid regular expression/i);
    expect(error?.message).not.toBe('');
  });

  it('is empty for an empty pattern, and speaks English once it is chosen', async () => {
    expect(explain('')).toEqual({ plain: '', samples: [], legend: [], error: null });
    await TestBed.inject(I18nService).use('en');
    expect(explain('\\w+\\.md|readme')).toMatchObject({
      plain: 'a name that contains a letter, a digit or _, one or more times, then “.md”, or else “readme”',
      legend: [
        { symbol: '(a|b)', meaning: 'one or the other' },
        { symbol: '\\w', meaning: 'a letter, a digit or _' },
        { symbol: '+', meaning: 'one or more times' },
        { symbol: '\\.', meaning: 'the character .' },
      ],
    });
  });
});

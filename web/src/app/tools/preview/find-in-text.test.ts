import { describe, expect, it } from 'vitest';
import { FIND_MAX_MATCHES, findInText, findLayerHtml } from './find-in-text';

describe('finding in a preview text', () => {
  const text = 'Alpha beta\nalpha <b>\nALPHA & a\n';
  const found = (query: string, regex = false, caseSensitive = false) =>
    findInText(text, query, regex, caseSensitive).matches.map((match) => [text.slice(match.start, match.end), match.line]);

  it.each([
    ['plain, case folded', 'alpha', false, false, [['Alpha', 1], ['alpha', 2], ['ALPHA', 3]]],
    ['plain, case kept', 'alpha', false, true, [['alpha', 2]]],
    ['plain text with expression signs', 'a & a', false, false, [['A & a', 3]]],
    ['a regular expression', 'a[ ]', true, false, [['a ', 1], ['a ', 2], ['A ', 3]]],
    ['only the non-empty matches of an expression', 'b*', true, true, [['b', 1], ['b', 2]]],
    ['nothing for an empty query', '', false, false, []],
  ])('%s', (_what, query, regex, caseSensitive, expected) => {
    expect(found(query, regex, caseSensitive)).toEqual(expected);
  });

  it('says when the expression is not valid', () => {
    expect(findInText(text, '(a', true, false)).toEqual({ matches: [], capped: false, invalid: true });
    expect(findInText(text, '(a', false, false).invalid).toBe(false);
  });

  it('stops at the cap and says so', () => {
    const many = 'x\n'.repeat(FIND_MAX_MATCHES + 5);
    const plain = findInText(many, 'x', false, false);
    const regex = findInText(many, 'x', true, false);
    for (const result of [plain, regex]) {
      expect(result.matches).toHaveLength(FIND_MAX_MATCHES);
      expect(result.capped).toBe(true);
      expect(result.matches.at(-1)?.line).toBe(FIND_MAX_MATCHES);
    }
    expect(findInText('x\n'.repeat(FIND_MAX_MATCHES - 1), 'x', false, false).capped).toBe(false);
  });

  it('marks the matches in escaped text, the current one apart', () => {
    const { matches } = findInText(text, '<b>', false, false);
    const html = findLayerHtml('a<b>&<b>\n', findInText('a<b>&<b>\n', '<b>', false, false).matches, 1);
    expect(html).toBe('a<mark class="occ">&lt;b&gt;</mark>&amp;<mark class="occ occ--now">&lt;b&gt;</mark>\n ');
    expect(matches).toHaveLength(1);
    const layer = document.createElement('pre');
    layer.innerHTML = findLayerHtml('<img src=x onerror=alert(1)>', [], 0);
    expect(layer.querySelector('img')).toBeNull();
  });
});

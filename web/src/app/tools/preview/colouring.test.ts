import { describe, expect, it } from 'vitest';
import { COLOUR_MAX_CHARS, COLOUR_TIMED_CHARS, colour, loadHighlighter } from './colouring';
import { LANGUAGES } from './file-kinds';

/** A clock that moves on by `step` milliseconds each time it is read. */
function steppingClock(step: number): () => number {
  let now = 0;
  return () => (now += step);
}

describe('colouring a preview text', () => {
  it('has a grammar for every language of the tables', async () => {
    const highlight = await loadHighlighter();
    const plain = LANGUAGES.filter((language) => highlight('x', language) === null);
    expect(plain).toEqual([]);
  });

  it('colours escaped text only, and keeps a last empty line', async () => {
    const highlight = await loadHighlighter();
    const { html } = colour('const a = "<b>&";\n', 'typescript', highlight, steppingClock(0));
    expect(html).toContain('<span class="token keyword">const</span>');
    expect(html).toContain('&lt;b>&amp;');
    expect(html).not.toContain('<b>');
    expect(html!.endsWith('\n ')).toBe(true);
    // What a user reads is what the text holds, whatever the colouring added.
    const layer = document.createElement('pre');
    layer.innerHTML = html!;
    expect(layer.textContent).toBe('const a = "<b>&";\n ');
  });

  const timed = 'x'.repeat(COLOUR_TIMED_CHARS + 1);
  it.each([
    ['no language', 'let a', null, 0, { html: null, drop: false }],
    ['a text over the size limit', 'x'.repeat(COLOUR_MAX_CHARS + 1), 'json', 0, { html: null, drop: false }],
    ['a long text coloured too slowly', timed, 'json', 41, { html: null, drop: true }],
    ['a long text coloured in time', timed, 'json', 40, { drop: false }],
    ['a short text, never timed', 'x'.repeat(COLOUR_TIMED_CHARS), 'json', 1000, { drop: false }],
  ])('gives nothing for %s', async (_what, text, language, step, expected) => {
    const highlight = await loadHighlighter();
    const result = colour(text, language, highlight, steppingClock(step));
    expect(result).toMatchObject(expected);
    if (!expected.drop && language !== null && text.length <= COLOUR_MAX_CHARS) expect(result.html).not.toBeNull();
  });
});

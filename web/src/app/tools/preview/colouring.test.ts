import { describe, expect, it } from 'vitest';
import { ChunkedColouring, type ChunkSizes } from './colour-chunks';
import { tokenLines } from './colour-lines';
import { COLOUR_MAX_CHARS, COLOUR_TIMED_CHARS, colour, loadHighlighter } from './colouring';
import { LANGUAGES } from './file-kinds';

/** A clock that moves on by `step` milliseconds each time it is read. */
function steppingClock(step: number): () => number {
  let now = 0;
  return () => (now += step);
}

describe('colouring a preview text', () => {
  it('has a grammar for every language of the tables', async () => {
    const tokenize = await loadHighlighter();
    const plain = LANGUAGES.filter((language) => tokenize('x', language) === null);
    expect(plain).toEqual([]);
  });

  it('colours escaped text only, line by line', async () => {
    const tokenize = await loadHighlighter();
    const { colouring } = colour('const a = "<b>&";\n/* one\ntwo */\n', 'typescript', tokenize, steppingClock(0));
    const lines = colouring!.lines(0, 10);
    expect(lines[0]).toContain('<span class="token keyword">const</span>');
    expect(lines[0]).toContain('&lt;b>&amp;');
    expect(lines.join('\n')).not.toContain('<b>');
    // A comment over two lines is closed on the first and opened again on the second.
    expect(lines.slice(1, 3)).toEqual([
      '<span class="token comment">/* one</span>',
      '<span class="token comment">two */</span>',
    ]);
    // What a user reads is what the text holds, whatever the colouring added.
    const layer = document.createElement('pre');
    layer.innerHTML = lines.join('\n');
    expect(layer.textContent).toBe('const a = "<b>&";\n/* one\ntwo */\n');
  });

  const timed = 'x'.repeat(COLOUR_TIMED_CHARS + 1);
  it.each([
    ['no language', 'let a', null, 0, { colouring: null, drop: false }],
    ['a text over the size limit', 'x'.repeat(COLOUR_MAX_CHARS + 1), 'json', 0, { colouring: null, drop: false }],
    ['a long text coloured too slowly', timed, 'json', 41, { colouring: null, drop: true }],
    ['a long text coloured in time', timed, 'json', 40, { drop: false }],
    ['a short text, never timed', 'x'.repeat(COLOUR_TIMED_CHARS), 'json', 1000, { drop: false }],
  ])('gives nothing for %s', async (_what, text, language, step, expected) => {
    const tokenize = await loadHighlighter();
    const result = colour(text, language, tokenize, steppingClock(step));
    expect(result).toMatchObject(expected);
    if (!expected.drop && language !== null && text.length <= COLOUR_MAX_CHARS) expect(result.colouring).not.toBeNull();
  });
});

const typescript = [
  'const a = 1;',
  '/* a block comment',
  '   over several lines',
  '   that runs across',
  '   more than one chunk */',
  'const t = `a template',
  '${a} line two',
  'line three',
  'line four`;',
  'function f(x: number) {',
  '  return x /* short */ + 1; // tail',
  '}',
  "const s = 'q';",
  '/**',
  ' * doc',
  ' */',
  'export class C {}',
  '',
].join('\n');

const python = ['x = 1', '"""a doc', 'string over', 'lines"""', 'def f():', "    return '''x", "y'''", 'z = 2', ''].join(
  '\n',
);

const json = JSON.stringify({ a: [1, 2, { b: 'c\nd' }], e: 'multi', f: { g: null, h: true } }, null, 2) + '\n';

/** Every window of lines of the chunked colouring, against the colouring of the whole text. */
function windowsAgree(colouring: ChunkedColouring, text: string, whole: string[]): void {
  const count = text.split('\n').length;
  expect(colouring.lines(0, count + 5)).toEqual(whole);
  for (let from = 0; from < count; from++) {
    const fresh = new ChunkedColouring(colouring.language, tokenizeNow, SMALL);
    fresh.update(text);
    expect(fresh.lines(from, from + 4)).toEqual(whole.slice(from, from + 4));
  }
}

let tokenizeNow: Parameters<typeof colour>[2] & object;
/** Small chunks, so that every fixture crosses many chunk boundaries. */
const SMALL: ChunkSizes = { lines: 2, ahead: 3 };

describe('colouring by chunks', () => {
  it.each([
    ['TypeScript with block comments and a template string', 'typescript', typescript],
    ['Python with triple-quoted strings', 'python', python],
    ['JSON', 'json', json],
  ])('colours %s as the whole text would, window by window', async (_what, language, text) => {
    tokenizeNow = await loadHighlighter();
    const whole = tokenLines(tokenizeNow(text, language)!);
    const colouring = new ChunkedColouring(language, tokenizeNow, SMALL);
    colouring.update(text);
    windowsAgree(colouring, text, whole);
  });

  it('stays right after edits above the view, in and out of multi-line comments and strings', async () => {
    tokenizeNow = await loadHighlighter();
    const colouring = new ChunkedColouring('typescript', tokenizeNow, SMALL);
    let text = typescript;
    colouring.update(text);
    const lines = () => text.split('\n').length;
    // The view at the bottom, coloured before each edit, as the panel does.
    const check = () => {
      const whole = tokenLines(tokenizeNow(text, 'typescript')!);
      expect(colouring.lines(lines() - 6, lines())).toEqual(whole.slice(lines() - 6));
      expect(colouring.lines(0, lines())).toEqual(whole);
    };
    check();
    const edits: ((current: string) => string)[] = [
      // An unclosed comment at the top turns everything after it into comment…
      (current) => current.replace('const a = 1;', 'const a = 1; /*'),
      // …until it is closed a few lines on.
      (current) => current.replace('line three', 'line */ three'),
      (current) => current.replace('const a = 1; /*', 'const a = 1;'),
      (current) => current.replace('line */ three', 'line three'),
      // A letter typed inside the template string, a line joined and split again.
      (current) => current.replace('line two', 'line xtwo'),
      (current) => current.replace('over several lines\n', 'over several lines '),
      (current) => current.replace('over several lines ', 'over several lines\n'),
      // Lines added and removed above the view.
      (current) => `// head\n// more\n${current}`,
      (current) => current.slice(current.indexOf('\n') + 1),
    ];
    for (const edit of edits) {
      text = edit(text);
      colouring.update(text);
      check();
    }
  });

  it('colours only as far down as asked, and an edit only its own chunk', async () => {
    const real = await loadHighlighter();
    let scanned = 0;
    const counting = (text: string, language: string) => {
      scanned += text.length;
      return real(text, language);
    };
    const text = Array.from({ length: 2000 }, (_, index) => `const v${index} = ${index};`).join('\n');
    const colouring = new ChunkedColouring('typescript', counting);
    colouring.update(text);
    counting('', 'typescript');
    scanned = 0;
    colouring.lines(1000, 1040);
    const toView = scanned;
    expect(toView).toBeLessThan(text.length * 1.5);
    scanned = 0;
    colouring.update(text.replace('const v1010 =', 'const v1010x ='));
    colouring.lines(1000, 1040);
    // One chunk and what it looks ahead at, not the text from the top.
    expect(scanned).toBeLessThan(toView / 3);
    expect(colouring.lines(1010, 1011)[0]).toContain('v1010x');
  });
});

import { describe, expect, it } from 'vitest';
import { MAX_DIFF_LINES, lineDiff, previewDiff, type DiffLine } from './line-diff';

const lines = (count: number, prefix: string) => Array.from({ length: count }, (_, i) => `${prefix}${i}`).join('\n');
const ctx = (text: string): DiffLine => ({ type: 'ctx', text });
const del = (text: string): DiffLine => ({ type: 'del', text });
const add = (text: string): DiffLine => ({ type: 'add', text });

describe('lineDiff', () => {
  it.each<[string, string, string, DiffLine[]]>([
    ['a changed last line', 'a\nb', 'a\nc', [ctx('a'), del('b'), add('c')]],
    ['a line added before', 'x', 'y\nx', [add('y'), ctx('x')]],
    ['a tie, deletion first', 'a', 'b', [del('a'), add('b')]],
    ['a final newline dropped', 'a\n', 'a', [ctx('a'), del('')]],
    ['a final newline added', 'a', 'a\n', [ctx('a'), add('')]],
    ['the rest of both sides after a common start', 'k\np\nq', 'k\nr', [ctx('k'), del('p'), del('q'), add('r')]],
    ['a line moved down', 'a\nb\nc', 'b\nc\na', [del('a'), ctx('b'), ctx('c'), add('a')]],
  ])('%s', (_case, before, after, expected) => {
    expect(lineDiff(before, after)).toEqual(expected);
  });

  it('compares 2,000 lines a side and gives up past that on either side', () => {
    const diff = lineDiff(lines(MAX_DIFF_LINES, 'l'), lines(MAX_DIFF_LINES, 'l').replace('l1999', 'changed'));
    expect(diff).toHaveLength(MAX_DIFF_LINES + 1);
    expect(diff?.filter((line) => line.type !== 'ctx')).toEqual([del('l1999'), add('changed')]);

    expect(lineDiff(lines(2001, 'l'), lines(2001, 'l'))).toBeNull();
    expect(lineDiff('short', lines(2001, 'l'))).toBeNull();
    expect(lineDiff(lines(2001, 'l'), 'short')).toBeNull();
  });
});

describe('previewDiff', () => {
  it.each<[string, string | null, string | null]>([
    ['an unreadable server side', null, 'a'],
    ['an unreadable local side', 'a', null],
    ['a binary side', 'a\u0000b', 'a'],
  ])('gives nothing for %s', (_case, before, after) => {
    expect(previewDiff(before, after)).toBeNull();
  });

  it('diffs two texts', () => {
    expect(previewDiff('a', 'b')).toEqual([del('a'), add('b')]);
  });
});

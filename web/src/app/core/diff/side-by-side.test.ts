import { describe, expect, it } from 'vitest';
import { lineDiff, type DiffLine } from './line-diff';
import { diffCounts, sideBySide } from './side-by-side';

describe('sideBySide', () => {
  it('faces unchanged lines and pairs a changed one with its replacement', () => {
    expect(sideBySide(lineDiff('a\nb', 'a\nc')!)).toEqual([
      { left: { num: 1, text: 'a' }, right: { num: 1, text: 'a' }, changed: false },
      { left: { num: 2, text: 'b' }, right: { num: 2, text: 'c' }, changed: true },
    ]);
  });

  it('leaves the shorter side blank in a run and keeps each side’s own numbering', () => {
    const diff: DiffLine[] = [
      { type: 'del', text: 'old 1' },
      { type: 'del', text: 'old 2' },
      { type: 'add', text: 'new 1' },
      { type: 'ctx', text: 'same' },
      { type: 'add', text: 'tail' },
    ];
    expect(sideBySide(diff)).toEqual([
      { left: { num: 1, text: 'old 1' }, right: { num: 1, text: 'new 1' }, changed: true },
      { left: { num: 2, text: 'old 2' }, right: null, changed: true },
      { left: { num: 3, text: 'same' }, right: { num: 2, text: 'same' }, changed: false },
      { left: null, right: { num: 3, text: 'tail' }, changed: true },
    ]);
  });
});

describe('diffCounts', () => {
  it('counts additions and removals, not context', () => {
    expect(diffCounts(lineDiff('a\nb\nc', 'a\nx\ny\nc')!)).toEqual({ added: 2, removed: 1 });
    expect(diffCounts([])).toEqual({ added: 0, removed: 0 });
  });
});

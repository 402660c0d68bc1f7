import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { ComparePick } from '../../sessions/compare-pick';
import { compareTexts, scrollForLine } from './preview-panel';

describe('comparing the preview’s text with another file', () => {
  const many = Array.from({ length: 2001 }, (_, i) => `l${i}`).join('\n');
  it.each([
    ['a change', 'a\nb\n', 'a\nc\n', { added: 1, removed: 1, identical: false, missing: false }],
    ['the same text with CR LF', 'a\nb\n', 'a\r\nb\r\n', { added: 0, removed: 0, identical: true }],
    ['an unreadable other file', 'a\n', null, { missing: true, rows: [] }],
    ['a side over the line limit', many, 'x', { rows: [], added: 0, removed: 0, identical: false }],
  ])('%s', (_what, content, other, expected) => {
    expect(compareTexts(content, other, 'h', '/srv/b.txt')).toMatchObject(expected);
  });

  it('puts the current text left and the other right', () => {
    const { rows } = compareTexts('a\nmine\n', 'a\ntheirs\n', 'h', '/srv/b.txt');
    expect(rows.filter((row) => row.changed).map((row) => [row.left?.text, row.right?.text])).toEqual([
      ['mine', 'theirs'],
    ]);
  });
});

describe('ComparePick', () => {
  it('answers the click, Escape with nothing, and a new request settles the earlier one', async () => {
    const pick = TestBed.inject(ComparePick);
    const first = pick.request();
    expect(pick.armed()).toBe(true);
    const second = pick.request();
    expect(await first).toBeNull();
    pick.deliver({ session: 's1', path: '/srv/a', name: 'a' });
    expect(await second).toEqual({ session: 's1', path: '/srv/a', name: 'a' });
    expect(pick.armed()).toBe(false);

    const third = pick.request();
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect(await third).toBeNull();
    expect(pick.armed()).toBe(false);
    // Disarmed, Escape is left to the rest of the page.
    const later = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
    document.dispatchEvent(later);
    expect(later.defaultPrevented).toBe(false);
  });
});

describe('the scroll to a line', () => {
  it.each([
    ['puts the line a third of the way down', 101, 200, 4000, 300, 1900],
    ['stops at the top for the first lines', 2, 200, 4000, 300, 0],
    ['reads an empty text as one line', 1, 0, 0, 300, 0],
  ])('%s', (_what, line, lines, scrollHeight, viewHeight, top) => {
    expect(scrollForLine(line, lines, scrollHeight, viewHeight)).toBe(top);
  });
});

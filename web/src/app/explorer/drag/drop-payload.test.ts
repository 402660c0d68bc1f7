import { describe, expect, it } from 'vitest';
import { asDropPayload, asPoint } from './drop-payload';

const GOOD = {
  connectionId: 'u@h:22#3',
  host: 'h',
  fromDir: '/srv',
  copy: false,
  entries: [{ name: 'a.txt', isDir: false, extra: 1 }],
};

describe('a drop from another window', () => {
  it('is taken with only the members the clipboard reads', () => {
    expect(asDropPayload(GOOD)).toEqual({ ...GOOD, entries: [{ name: 'a.txt', isDir: false }] });
  });

  it.each<[string, unknown]>([
    ['nothing', null],
    ['no connection', { ...GOOD, connectionId: '' }],
    ['a relative folder', { ...GOOD, fromDir: 'srv' }],
    ['a copy flag that is no boolean', { ...GOOD, copy: 'yes' }],
    ['no entries', { ...GOOD, entries: [] }],
    ['a name that climbs out of its folder', { ...GOOD, entries: [{ name: '..', isDir: true }] }],
    ['a name with a slash', { ...GOOD, entries: [{ name: '../etc/passwd', isDir: false }] }],
    ['a name with a control character', { ...GOOD, entries: [{ name: 'a\nb', isDir: false }] }],
    ['an entry without its kind', { ...GOOD, entries: [{ name: 'a.txt' }] }],
  ])('is refused with %s', (_case, payload) => {
    expect(asDropPayload(payload)).toBeNull();
  });

  it('needs a finite position', () => {
    expect(asPoint({ x: 3, y: 4.5, text: null })).toEqual({ x: 3, y: 4.5 });
    expect(asPoint({ x: null, y: 4 })).toBeNull();
    expect(asPoint({ x: Number.NaN, y: 4 })).toBeNull();
    expect(asPoint(null)).toBeNull();
  });
});

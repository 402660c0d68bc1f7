import { describe, expect, it } from 'vitest';
import { MARK_IMAGE_MAX_CHARS, isHexColor, isMarkImage } from './look-checks';

describe('colours that may reach a style', () => {
  it.each<[unknown, boolean]>([
    ['#5fc79b', true],
    ['#ABCDEF', true],
    ['#fff', false],
    ['red;--x:1', false],
    ['#fff)', false],
    ['#ffffff;', false],
    ['#ffffff\n', false],
    [' #ffffff', false],
    ['url(http://example.org/x)', false],
    [0xffffff, false],
    [null, false],
  ])('%j → %s', (value, ok) => expect(isHexColor(value)).toBe(ok));
});

describe('pictures that may reach url()', () => {
  const png = 'data:image/png;base64,iVBORw0KGgo=';
  it.each<[string, unknown, boolean]>([
    ['a PNG', png, true],
    ['a JPEG', 'data:image/jpeg;base64,/9j/4AAQ', true],
    ['a WebP', 'data:image/webp;base64,UklGRg==', true],
    ['a GIF', 'data:image/gif;base64,R0lGODlh', true],
    ['an SVG data URL', 'data:image/svg+xml;base64,PHN2Zz4=', false],
    ['a quote inside the base64', 'data:image/png;base64,iVBO"),url(http://x/y', false],
    ['a remote address', 'url(http://example.org/x.png)', false],
    ['an http address', 'http://example.org/x.png', false],
    ['three padding signs', 'data:image/png;base64,iVBO===', false],
    ['at the length limit', 'data:image/png;base64,' + 'A'.repeat(MARK_IMAGE_MAX_CHARS - 22), true],
    ['one past the limit', 'data:image/png;base64,' + 'A'.repeat(MARK_IMAGE_MAX_CHARS - 21), false],
    ['not a text', 42, false],
  ])('%s', (_case, value, ok) => expect(isMarkImage(value)).toBe(ok));
});

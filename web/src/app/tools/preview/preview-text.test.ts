import { describe, expect, it } from 'vitest';
import { extensionOf, imageTypeFor, readTextDocument, textForDisk, writtenBytes } from './preview-text';

describe('preview file names', () => {
  it.each([
    ['photo.PNG', 'png', 'image/png'],
    ['a.jpeg', 'jpeg', 'image/jpeg'],
    ['logo.svg', 'svg', 'image/svg+xml'],
    ['.png', null, null],
    ['archive.tar.gz', 'gz', null],
    ['README', null, null],
  ])('%s has extension %s and image type %s', (name, extension, type) => {
    expect(extensionOf(name)).toBe(extension);
    expect(imageTypeFor(name)).toBe(type);
  });
});

describe('reading a text', () => {
  it.each([
    ['plain', 'a\nb\n', 4, { kind: 'text', content: 'a\nb\n', eol: '\n', foreignBytes: false, truncated: false }],
    ['CR LF', 'a\r\nb\r\n', 6, { kind: 'text', content: 'a\nb\n', eol: '\r\n', foreignBytes: false, truncated: false }],
    ['a NUL', 'PK\0\u0003', 4, { kind: 'binary', truncated: false }],
    ['Latin-1 bytes', 'caf\uE0E9\n', 5, { kind: 'text', content: 'caf\uE0E9\n', foreignBytes: true }],
    ['over the limit', 'x', 600 * 1024, { kind: 'text', truncated: true }],
  ])('%s', (_what, text, size, expected) => {
    expect(readTextDocument(text, size)).toMatchObject(expected);
  });

  it('writes back the line ending and counts mapped bytes as one each', () => {
    expect(textForDisk('a\nb\n', '\r\n')).toBe('a\r\nb\r\n');
    expect(textForDisk('a\nb\n', '\n')).toBe('a\nb\n');
    expect(writtenBytes('caf\uE0E9')).toBe(4);
    expect(writtenBytes('café')).toBe(5);
    expect(writtenBytes('😀')).toBe(4);
  });
});

import { describe, expect, it } from 'vitest';
import { formatSize } from './file-size';

describe('formatSize', () => {
  it.each<[number, string]>([
    [0, '0 o'],
    [1023, '1023 o'],
    [1024, '1.0 Ko'],
    [1536, '1.5 Ko'],
    [1048575, '1024.0 Ko'],
    [1048576, '1.0 Mo'],
    [5 * 1024 ** 3, '5.0 Go'],
    [1024 ** 4, '1.0 To'],
    [4096 * 1024 ** 4, '4096.0 To'],
  ])('%d bytes read %s', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });
});

import { afterEach, describe, expect, it } from 'vitest';
import { formatDateTime, formatLang, formatSize, formatTime, longDate, relativeStamp } from './formats';

describe('shared formats', () => {
  afterEach(() => formatLang.set('fr'));

  it.each([
    [0, '0 o'],
    [1023, '1023 o'],
    [1024, '1.0 Ko'],
    [1536, '1.5 Ko'],
    [1048576, '1.0 Mo'],
    [5 * 1024 ** 3, '5.0 Go'],
    [3000 * 1024 ** 4, '3000.0 To'],
  ])('size of %d bytes reads %s', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });

  it.each([
    [1023, '1023 B'],
    [1536, '1.5 KB'],
    [3000 * 1024 ** 4, '3000.0 TB'],
  ])('in English, %d bytes read %s', (bytes, text) => {
    formatLang.set('en');
    expect(formatSize(bytes)).toBe(text);
  });

  it('says yesterday in English', () => {
    formatLang.set('en');
    expect(relativeStamp(new Date(2026, 2, 6, 23, 59, 0), new Date(2026, 2, 7, 12, 0, 0))).toBe('yesterday 23:59:00');
  });

  it('writes times and dates in fixed French forms', () => {
    const at = new Date(2026, 2, 7, 8, 5, 9);
    expect(formatTime(at)).toBe('08:05:09');
    expect(formatDateTime(at)).toBe('07/03/26 08:05');
  });

  it.each([
    ['the same day', new Date(2026, 2, 7, 1, 2, 3), '01:02:03'],
    ['the day before', new Date(2026, 2, 6, 23, 59, 0), 'hier 23:59:00'],
    ['earlier this year', new Date(2026, 0, 15, 10, 0, 0), '15/01 10:00:00'],
    ['another year', new Date(2025, 11, 31, 10, 0, 0), '31/12/25 10:00:00'],
  ])('relative stamp: %s', (_case, at, text) => {
    expect(relativeStamp(at, new Date(2026, 2, 7, 12, 0, 0))).toBe(text);
  });

  it('writes long dates in the language, and leaves a text that is no date alone', () => {
    expect(longDate('2026-03-07T12:00:00', 'fr')).toBe('7 mars 2026');
    expect(longDate('2026-03-07T12:00:00', 'en')).toBe('7 March 2026');
    expect(longDate('bientôt', 'fr')).toBe('bientôt');
  });
});

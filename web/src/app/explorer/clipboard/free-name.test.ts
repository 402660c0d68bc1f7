import { describe, expect, it } from 'vitest';
import { freeName, splitExtension } from './free-name';

const taken =
  (...names: string[]) =>
  async (candidate: string) =>
    names.includes(candidate);

describe('freeName', () => {
  it.each<[string, string[], string]>([
    ['archive.tar.gz', [], 'archive.tar (2).gz'],
    ['.bashrc', [], '.bashrc (2)'],
    ['site', [], 'site (2)'],
    ['site', ['site (2)'], 'site (3)'],
    ['notes.', [], 'notes (2).'],
    ['rapport final.pdf', ['rapport final (2).pdf', 'rapport final (3).pdf'], 'rapport final (4).pdf'],
  ])('%s with %j taken gives %s', async (name, names, expected) => {
    expect(await freeName(name, taken(...names))).toBe(expected);
  });

  it('numbers with the clock once 2 to 99 are all taken', async () => {
    const all = Array.from({ length: 98 }, (_, index) => `log (${index + 2}).txt`);
    expect(await freeName('log.txt', taken(...all), () => 1_700_000_000_123)).toBe('log (1700000000123).txt');
  });

  it('splits at the last dot unless it leads the name', () => {
    expect(splitExtension('a.b.c')).toEqual({ base: 'a.b', extension: '.c' });
    expect(splitExtension('.env.local')).toEqual({ base: '.env', extension: '.local' });
    expect(splitExtension('.profile')).toEqual({ base: '.profile', extension: '' });
  });
});

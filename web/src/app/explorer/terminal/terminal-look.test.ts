import { describe, expect, it } from 'vitest';
import { fitRows, terminalTheme } from './terminal-look';

describe('terminal look', () => {
  it('takes a row off only when more than 3 fit', () => {
    expect([1, 3, 4, 24].map(fitRows)).toEqual([1, 3, 3, 23]);
  });

  it('reads the theme from the page: opaque background, the foreground fallback, unset colours left out', () => {
    const page: Record<string, string> = { '--accent': '#0af', '--term-red': '#f00', '--term-bright-red': '#f66' };
    const theme = terminalTheme((name) => page[name] ?? '');
    expect(theme).toEqual({
      background: '#000000',
      foreground: '#d4d4d4',
      cursor: '#00aaff',
      cursorAccent: '#000000',
      selectionBackground: '#000000',
      red: '#ff0000',
      brightRed: '#ff6666',
    });
  });
});

// The terminal emulators' theme, read from the page's CSS properties: the tab's terminal and Tornel's run console.
import type { ITheme } from '@xterm/xterm';

const ANSI = ['black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white'] as const;

/** The theme from the page's custom properties (`read` answers '' for an unset one). */
export function terminalTheme(read: (name: string) => string): ITheme {
  const or = (name: string, fallback?: string) => read(name) || fallback;
  const theme: Record<string, string | undefined> = {
    background: 'rgba(0, 0, 0, 0)',
    foreground: or('--text', '#d4d4d4'),
    cursor: or('--accent'),
    cursorAccent: or('--surface'),
    selectionBackground: or('--state-selected') ?? or('--surface-active'),
  };
  for (const colour of ANSI) {
    theme[colour] = or(`--term-${colour}`);
    theme[`bright${colour[0].toUpperCase()}${colour.slice(1)}`] = or(`--term-bright-${colour}`);
  }
  return Object.fromEntries(Object.entries(theme).filter(([, value]) => value !== undefined)) as ITheme;
}

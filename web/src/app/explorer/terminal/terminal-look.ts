// Pure pieces of the terminal's look: the rows it keeps and the emulator theme computed from the page's tokens.
export { PALETTE_CONTRAST, currentTerminalTheme, terminalTheme, watchLook } from '../../core/terminal-theme';

/** The fitted height, less one row when more than 3 fit (the last row would sit under the pane's edge). */
export function fitRows(fitted: number): number {
  return fitted > 3 ? fitted - 1 : Math.max(1, fitted);
}

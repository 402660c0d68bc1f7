// The terminal pane's English texts, under explorer.terminal in the dictionary.
export const terminalEn = {
  ended: 'The shell has ended.',
  restart: 'Restart',
};

// The terminal pane's French texts, under explorer.terminal in the dictionary.
export const terminalFr = {
  ended: 'Le shell s’est terminé.',
  restart: 'Relancer',
};

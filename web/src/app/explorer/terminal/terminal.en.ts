// The terminal pane's English texts, under explorer.terminal in the dictionary.
export const terminalEn = {
  ended: 'Terminal session ended.',
  opening: 'Opening the terminal…',
  blockRerun: 'Run the command again',
  blockCopy: 'Copy for a ticket',
  blockPin: 'Pin to quick commands',
  follow: 'Follow the folder',
  waiting: ' waiting ',
  busy: 'The shell is busy: {path} will go as soon as it hands back.',
  add: 'Add',
  addPlaceholder: 'A command, then Enter',
  quickHint: 'Pin a command from its block, or add one.',
  unpin: 'Remove from quick commands',
  sftpOnly: 'The terminal is only available over SFTP (an SSH session).',
  restart: 'Restart',
};

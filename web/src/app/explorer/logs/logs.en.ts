// The live tail's English texts, under explorer.logs in the dictionary.
export const logsEn = {
  filter: 'Filter…',
  stop: 'Stop following',
  resume: 'Resume following',
  noMatch: 'No line matches the filter.',
  waiting: 'Waiting for content…',
  idle: 'Right-click a server file → “Follow live” to see its content scroll by here (SSH session required).',
  needsSsh: 'Following logs needs an SSH (SFTP) session.',
  journal: 'log follow',
};

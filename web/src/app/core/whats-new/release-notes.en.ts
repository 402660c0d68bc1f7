// The release history's English words, by version; loaded only when the interface speaks English.
import type { ReleaseOverlay } from './release-notes';

export const RELEASE_NOTES_EN: Readonly<Record<string, ReleaseOverlay>> = {
  '1.4.0': {
    title: 'Signed updates',
    notes: [
      {
        text: 'Velmar updates itself: every release is signed, and nothing installs without a valid signature.',
        how: 'Settings → Updates → “Check for updates”.',
      },
      {
        text: 'Report a bug, suggest an idea or ask a question without leaving the program.',
        how: 'Settings → About → “Report something…”.',
      },
      { text: 'This sheet: what is new in each release, once after the update.', how: 'Ctrl+Shift+W opens it again.' },
      { text: 'The installation log keeps every step of an update.' },
      { text: 'After an update, the restart really starts the new version.' },
    ],
  },
  '1.3.0': {
    before: 'This release comes from the feedback of people who look after servers at night.',
    next: 'Next: signed updates, and a way to write to us from inside the program.',
    notes: [
      {
        text: 'Tornel: the server’s scheduled tasks, their latest runs and their failures, on a screen of its own.',
        how: 'Ctrl+Shift+D switches between the explorer and Tornel.',
      },
      { text: 'Scripts sorted into categories, started with one click, with their console.' },
      { text: 'The command palette also searches the files of the folder shown.' },
      { text: 'An unreadable crontab line no longer hides the others.' },
    ],
  },
  '1.2.0': {
    title: 'The terminal',
    notes: [
      { text: 'A terminal inside the window, over the same SSH connection.' },
      { text: 'Deep search through the server’s files.', how: 'Ctrl+Shift+F from the explorer.' },
      { text: 'SFTP transfers are faster, over several channels at once.' },
      { text: 'A cancelled transfer no longer leaves a half-written file.' },
    ],
  },
  '1.1.0': {
    title: 'Several windows',
    notes: [
      {
        text: 'Several windows, several tabs, two sessions side by side.',
        how: 'Ctrl+N opens a window, Ctrl+T a tab.',
      },
      { text: 'Profiles keep their secrets in the system keyring.' },
    ],
  },
  '1.0.0': {
    title: 'First departure',
    notes: [
      { text: 'A two-pane SFTP and FTP explorer, local and server.' },
      { text: 'Server profiles, their badges and their guards.' },
    ],
  },
};

// The icon of each kind of journal entry, by the icon set's names.
import type { JournalKind } from '../../core/journal/activity-journal';

export const JOURNAL_ICONS: Readonly<Record<JournalKind, string>> = {
  connect: 'server',
  disconnect: 'log-out',
  mkdir: 'folder-plus',
  rename: 'pencil',
  remove: 'trash-2',
  download: 'download',
  upload: 'upload',
  resume: 'refresh-cw',
  cancel: 'x',
  edit: 'square-pen',
  anchor: 'anchor',
  favorite: 'star',
  module: 'layout-grid',
  script: 'terminal',
  error: 'alert-circle',
};

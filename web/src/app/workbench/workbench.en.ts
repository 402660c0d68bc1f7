// The workbench's English texts, key for key the French ones.
import type { SameShape } from '../core/i18n/dictionary';
import type { workbenchFr } from './workbench.fr';

export const workbenchEn: SameShape<typeof workbenchFr> = {
  panels: {
    local: 'Local',
    tree: 'Tree',
    server: 'Server',
    preview: 'Preview',
    transfers: 'Transfers',
    journal: 'Journal',
    logs: 'Logs',
    terminal: 'Terminal',
    favorites: 'Favorites',
    server2: 'Server 2',
    terminal2: 'Terminal 2',
    modules: 'Modules',
    search: 'Search',
    trash: 'Trash',
    tornelDeck: 'Keys',
    tornelEditor: 'Editor',
    tornelServer: 'Server',
    tornelOutput: 'Output',
    tornelRuns: 'Runs',
    close: 'Close “{name}”',
    reopen: 'Reopen: {name}',
    reset: 'Reset the layout',
    loadFailed: 'The “{name}” panel could not be loaded',
  },
  presets: {
    classic: {
      label: 'Classic',
      hint: 'Local and tree on the left, server in the middle, preview on the right.',
    },
    twoColumns: {
      label: 'Two columns',
      hint: 'Local and server side by side, like a classic FTP client.',
    },
    server: {
      label: 'Server',
      hint: 'The remote side large, no bottom area.',
    },
    terminal: {
      label: 'Terminal',
      hint: 'Server on the left, a large terminal on the right.',
    },
    minimal: {
      label: 'Minimal',
      hint: 'Local and server, nothing else.',
    },
  },
  shortcuts: {
    toggleLeft: 'Show or hide the left column',
    toggleBottom: 'Show or hide the bottom area',
    toggleRight: 'Show or hide the right column',
  },
  shortcutGroups: {
    panels: 'Panels',
  },
  a11y: {
    closePanel: 'Close this panel',
    movePanel: 'Move this panel',
  },
};

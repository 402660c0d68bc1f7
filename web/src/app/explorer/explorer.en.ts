// The explorer's English texts, key for key the French ones.
import type { SameShape } from '../core/i18n/dictionary';
import type { explorerFr } from './explorer.fr';
import { filesEn } from './files/files.en';
import { treeEn } from './tree/tree.en';
import { serverPaneEn } from './server-pane/server-pane.en';
import { panesEn } from './panes/panes.en';
import { transfersEn } from './transfers/transfers.en';
import { pageEn } from './page/page.en';
import { osDropsEn } from './page/os-drops.en';
import { clipboardEn } from './clipboard/clipboard.en';
import { dragEn } from './drag/drag.en';

export const explorerEn: SameShape<typeof explorerFr> = {
  files: filesEn,
  tree: treeEn,
  serverPane: serverPaneEn,
  panes: panesEn,
  transfers: transfersEn,
  page: pageEn,
  osDrops: osDropsEn,
  clipboard: clipboardEn,
  drag: dragEn,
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
    selection: 'Selection',
    navigate: 'Navigate',
    files: 'Files',
    transfer: 'Transfer',
    panels: 'Panels',
  },
  a11y: {
    closePanel: 'Close this panel',
    movePanel: 'Move this panel',
    menu: 'Context menu',
  },
  menu: {
    noMatch: 'No action matches',
  },
  sheet: {
    label: 'Keyboard shortcuts',
    title: 'Shortcuts',
    subtitle: 'Everything Velmar listens to on the keyboard',
  },
  local: {
    anchorSet: 'Anchor set, the local panel will open here',
    anchorRemoved: 'Anchor removed',
    anchorRemovedDetail: 'Opening at the home folder',
  },
  localWork: {
    copying: 'Copying “{name}”: {done} of {total} ({n} of {count} items)',
    removing: 'Deleting “{name}”: {done} of {total} items',
    stop: 'Stop',
  },
};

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
import { terminalEn } from './terminal/terminal.en';
import { logsEn } from './logs/logs.en';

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
  terminal: terminalEn,
  logs: logsEn,
  shortcutGroups: {
    selection: 'Selection',
    navigate: 'Navigate',
    files: 'Files',
    transfer: 'Transfer',
  },
  a11y: {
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

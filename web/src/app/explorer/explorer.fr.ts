// The explorer's French texts, under the `explorer` section of the window's dictionary.
import type { DictionaryTree } from '../core/i18n/dictionary';
import { filesFr } from './files/files.fr';
import { treeFr } from './tree/tree.fr';
import { serverPaneFr } from './server-pane/server-pane.fr';
import { panesFr } from './panes/panes.fr';
import { transfersFr } from './transfers/transfers.fr';
import { pageFr } from './page/page.fr';
import { osDropsFr } from './page/os-drops.fr';
import { clipboardFr } from './clipboard/clipboard.fr';
import { dragFr } from './drag/drag.fr';
import { terminalFr } from './terminal/terminal.fr';
import { logsFr } from './logs/logs.fr';

export const explorerFr = {
  files: filesFr,
  tree: treeFr,
  serverPane: serverPaneFr,
  panes: panesFr,
  transfers: transfersFr,
  page: pageFr,
  osDrops: osDropsFr,
  clipboard: clipboardFr,
  drag: dragFr,
  terminal: terminalFr,
  logs: logsFr,
  shortcutGroups: {
    selection: 'Sélection',
    navigate: 'Naviguer',
    files: 'Fichiers',
    transfer: 'Transférer',
  },
  a11y: {
    menu: 'Menu contextuel',
  },
  menu: {
    noMatch: 'Aucune action ne correspond',
  },
  sheet: {
    label: 'Raccourcis clavier',
    title: 'Raccourcis',
    subtitle: 'Tout ce que Velmar écoute au clavier',
  },
  local: {
    anchorSet: 'Ancre posée, le panneau local s’ouvrira ici',
    anchorRemoved: 'Ancre retirée',
    anchorRemovedDetail: 'Ouverture au dossier personnel',
  },
  localWork: {
    copying: 'Copie de « {name} » : {done} sur {total} ({n} sur {count} éléments)',
    removing: 'Suppression de « {name} » : {done} sur {total} éléments',
    stop: 'Arrêter',
  },
} as const satisfies DictionaryTree;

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
  panels: {
    local: 'Local',
    tree: 'Arborescence',
    server: 'Serveur',
    preview: 'Aperçu',
    transfers: 'Transferts',
    journal: 'Journal',
    logs: 'Logs',
    terminal: 'Terminal',
    favorites: 'Favoris',
    server2: 'Serveur 2',
    terminal2: 'Terminal 2',
    modules: 'Modules',
    search: 'Recherche',
    trash: 'Corbeille',
    tornelDeck: 'Touches',
    tornelEditor: 'Éditeur',
    tornelServer: 'Serveur',
    tornelOutput: 'Sortie',
    tornelRuns: 'Suivi',
    close: 'Fermer « {name} »',
    reopen: 'Rouvrir : {name}',
    reset: 'Réinitialiser la disposition',
  },
  presets: {
    classic: {
      label: 'Classique',
      hint: 'Local et arborescence à gauche, serveur au centre, aperçu à droite.',
    },
    twoColumns: {
      label: 'Deux colonnes',
      hint: 'Local et serveur côte à côte, comme un client FTP classique.',
    },
    server: {
      label: 'Serveur',
      hint: 'Le distant en grand, sans zone basse.',
    },
    terminal: {
      label: 'Terminal',
      hint: 'Serveur à gauche, terminal en grand à droite.',
    },
    minimal: {
      label: 'Épuré',
      hint: 'Local et serveur, rien d’autre.',
    },
  },
  shortcuts: {
    toggleLeft: 'Afficher ou cacher la colonne de gauche',
    toggleBottom: 'Afficher ou cacher la zone du bas',
    toggleRight: 'Afficher ou cacher la colonne de droite',
  },
  shortcutGroups: {
    selection: 'Sélection',
    navigate: 'Naviguer',
    files: 'Fichiers',
    transfer: 'Transférer',
    panels: 'Panneaux',
  },
  a11y: {
    closePanel: 'Fermer ce panneau',
    movePanel: 'Déplacer ce panneau',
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

// The workbench's French texts, under the `workbench` section of the window's dictionary: the dock's panel names,
// its tab menu and buttons, the ready-made layouts and the edge keys.
import type { DictionaryTree } from '../core/i18n/dictionary';

export const workbenchFr = {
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
    loadFailed: 'Le panneau « {name} » n’a pas pu être chargé',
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
    panels: 'Panneaux',
  },
  a11y: {
    closePanel: 'Fermer ce panneau',
    movePanel: 'Déplacer ce panneau',
  },
} as const satisfies DictionaryTree;

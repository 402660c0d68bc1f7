// The sessions' French texts: the connect page, the tabs and the server badges.
import type { DictionaryTree } from '../core/i18n/dictionary';

export const sessionsFr = {
  misc: {
    a11y: {
      toasts: 'Messages',
      sessions: 'Onglets de session',
      advanced: 'Options avancées',
      profilePlaceholder: 'Nom du profil',
      disconnect: 'Fermer la connexion',
    },
    tabs: {
      splitWith: 'Côte à côte avec « {name} »',
      unsplit: 'Séparer les onglets',
    },
    connect: {
      sshKey: 'Clé SSH',
      password: 'Mot de passe',
      openInWindow: 'Ouvrir dans une nouvelle fenêtre',
      openInTab: 'Ouvrir dans un onglet',
    },
    anchor: {
      remoteSet: 'Ancre posée, vous arriverez ici',
      localRemoved: 'Ancre retirée',
      remoteHome: 'Arrivée au dossier personnel',
      failed: 'L’ancre n’a pas pu être enregistrée',
    },
  },
  connection: {
    editServer: 'Modifier ce serveur',
    auth: 'Authentification',
    newConnection: 'Nouvelle connexion',
  },
  connect: {
    addServer: 'Ajouter un serveur',
  },
  badge: {
    edit: 'Modifier le serveur',
  },
  trash: {
    working: 'Mise à la corbeille…',
    counting: '{done} sur {total} mis à la corbeille',
    stop: 'Arrêter',
    busy: 'Une mise à la corbeille est déjà en cours',
    journalTrashed: 'mis à la corbeille',
    one: '« {name} »',
    many: '{count} éléments',
    done: '{what} à la corbeille',
    undo: 'Annuler',
    failedOne: '{count} élément n’a pas pu être jeté',
    failedMany: '{count} éléments n’ont pas pu être jetés',
    failedDetail: 'Voir le journal pour le détail',
    restoredOne: '{count} élément restauré',
    restoredMany: '{count} éléments restaurés',
    restoreFailed: 'Rien n’a pu être restauré',
    restoreFailedDetail: 'Le dossier d’origine a peut-être disparu',
  },
} as const satisfies DictionaryTree;

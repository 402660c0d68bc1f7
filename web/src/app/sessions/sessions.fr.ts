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
} as const satisfies DictionaryTree;

// The modules area's French texts, under modules in the dictionary.
export const modulesFr = {
  host: {
    loadFailed: 'chargement : ',
    workerFailed: 'worker : ',
    workerError: 'erreur du worker',
    activated: 'activé',
    deactivated: 'désactivé',
    flooded: 'arrêté : trop de messages',
    confirmWrite: 'Le module « {name} » veut écrire {path}',
    confirmRemove: 'Le module « {name} » veut supprimer {path}',
    confirmMessage: 'Ce serveur demande confirmation : tape « {host} » pour accepter.',
    confirmRefused: 'Refusé par l’utilisateur.',
  },
  panel: {
    empty: 'Aucun module n’a de vue à afficher pour l’instant.',
    emptyHint: 'Les modules qui rendent un tableau de bord apparaîtront ici.',
    collapse: 'Replier',
    expand: 'Déplier',
  },
  guide: {
    title: 'Créer un module',
    subtitle: 'Le guide de développement : manifeste, permissions, API velmar.*, exemples complets',
    loading: 'Chargement…',
    failed: 'Le guide n’a pas pu être chargé. Il est aussi dans le dépôt, sous web/src/assets/module-development.md.',
    close: 'Fermer',
  },
  settings: {
    guide: 'Créer un module',
    intro:
      'Les modules sont des scripts qui tournent isolés, sans réseau, avec les seules permissions qu’ils déclarent.',
    openFolder: 'Ouvrir le dossier des modules',
    refresh: 'Actualiser',
    permissions: 'Permissions : {list}',
    noPermission: 'Aucune permission',
    enable: 'Activer {name}',
    delete: 'Supprimer {name}',
    deleteTitle: 'Supprimer le module « {name} » ?',
    deleteMessage: 'Son dossier est effacé. Tape « {name} » pour confirmer.',
    deleteButton: 'Supprimer',
    deleted: 'Module supprimé',
    none: 'Aucun module installé.',
  },
};

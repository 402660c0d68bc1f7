// The French texts of this area, under explorer.tree in the dictionary.
export const treeFr = {
  title: 'Serveur',
  expand: 'Déplier {name}',
  collapse: 'Replier {name}',
  refused: 'lecture refusée',
  empty: 'vide',
  menu: {
    open: 'Ouvrir',
    preview: 'Aperçu',
    expand: 'Déplier',
    collapse: 'Replier',
    download: 'Télécharger',
    downloadMany: 'Télécharger {count} fichiers',
    rename: 'Renommer…',
    delete: 'Supprimer définitivement',
    deleteMany: 'Supprimer {count} éléments définitivement',
    selected: '{count} éléments sélectionnés',
    withDirs: 'dont {dirs} dossier(s)',
  },
  folder: {
    addFavorite: 'Ajouter aux favoris',
    removeFavorite: 'Retirer des favoris',
    anchor: 'Ancrer pour la connexion',
    unanchor: "Retirer l'ancre de connexion",
    favoriteFailed: 'Le favori n’a pas pu être enregistré',
  },
  copy: {
    remotePath: 'Le chemin distant',
    scp: 'La commande scp',
    permissions: 'Les permissions',
  },
  rename: {
    title: 'Renommer « {name} »',
    confirm: 'Renommer',
    failed: 'Renommage impossible',
  },
  revealFailed: 'Le gestionnaire de fichiers n’a pas pu montrer « {name} »',
} as const;

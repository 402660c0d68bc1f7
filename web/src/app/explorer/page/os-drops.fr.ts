// The French texts of drops from the system's file manager, under explorer.osDrops in the dictionary.
export const osDropsFr = {
  localTarget: 'Le dépôt depuis le gestionnaire de fichiers vise un serveur, pas le disque local.',
  readOnly: 'Serveur en lecture seule : dépôt refusé.',
} as const;

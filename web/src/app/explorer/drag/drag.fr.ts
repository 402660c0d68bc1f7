// The French texts of this area, under explorer.drag in the dictionary.
export const dragFr = {
  count: '{count} éléments',
  copyTo: 'Copier {what} vers {where}',
  moveTo: 'Déplacer {what} vers {where}',
  uploadTo: 'Envoyer {what} vers {where}',
  downloadTo: 'Télécharger {what} dans {where}',
  copyWhat: 'Copier {what}',
  drop: 'Déposer',
  intoItself: 'Un dossier ne peut pas être déposé dans lui-même',
  readOnly: 'Serveur en lecture seule : dépôt refusé.',
  ftp: 'Dépôt impossible sur une connexion FTP',
  ftpDetail: 'La copie entre serveurs passe par SFTP.',
  failed: 'Le dépôt a échoué',
  foreign: {
    readOnly: 'Cette session est en lecture seule.',
    needsSftp: 'Le dépôt entre fenêtres demande une session SFTP.',
    unreadable: 'Le dépôt venu d’une autre fenêtre est illisible : rien n’a été fait.',
  },
  handOff: 'Le dépôt dans l’autre fenêtre a échoué',
} as const;

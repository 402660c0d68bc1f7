// The terminal pane's French texts, under explorer.terminal in the dictionary.
export const terminalFr = {
  ended: 'Session du terminal terminée.',
  opening: 'Ouverture du terminal…',
  blockRerun: 'Relancer la commande',
  blockCopy: 'Copier pour un ticket',
  blockPin: 'Épingler aux commandes rapides',
  follow: 'Suivre le dossier',
  waiting: ' en attente ',
  busy: "Le shell est occupé : {path} partira dès qu'il rendra la main.",
  add: 'Ajouter',
  addPlaceholder: 'Une commande, puis Entrée',
  quickHint: 'Épinglez une commande depuis son bloc, ou ajoutez-la.',
  unpin: 'Retirer des commandes rapides',
  sftpOnly: "Le terminal n'est disponible qu'en SFTP (session SSH).",
  restart: 'Relancer',
};

// The live tail's French texts, under explorer.logs in the dictionary.
export const logsFr = {
  filter: 'Filtrer…',
  stop: 'Arrêter le suivi',
  resume: 'Reprendre le suivi',
  noMatch: 'Aucune ligne ne correspond au filtre.',
  waiting: 'En attente de contenu…',
  idle: 'Clic droit sur un fichier du serveur → « Suivre en direct » pour voir son contenu défiler ici (session SSH requise).',
  needsSsh: 'Le suivi de logs exige une session SSH (SFTP).',
  journal: 'suivi de log',
};

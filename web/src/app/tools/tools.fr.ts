// The tools area's French texts.
import type { DictionaryTree } from '../core/i18n/dictionary';

export const toolsFr = {
  trashPane: {
    ftpOnly: "La corbeille n'existe qu'en SFTP.",
    reload: 'Recharger',
    empty: 'Vider',
    restore: 'Remettre à sa place',
    destroy: 'Supprimer définitivement',
    reading: 'Lecture de la corbeille…',
    nothing: 'Rien dans la corbeille de ce dossier.',
    unknownDate: 'date inconnue',
    today: "aujourd'hui",
    yesterday: 'hier',
    daysAgo: 'il y a {count} jours',
    destroyTitle: 'Supprimer « {name} » définitivement ?',
    destroyMessage: 'Il ne sera plus récupérable.',
    destroyButton: 'Supprimer',
    emptyTitle: 'Vider la corbeille de ce dossier ?',
    emptyOne: '{count} élément sera supprimé définitivement.',
    emptyMany: '{count} éléments seront supprimés définitivement.',
    emptyButton: 'Vider',
  },
} as const satisfies DictionaryTree;

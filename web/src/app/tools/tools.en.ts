// The tools area's English texts.
import type { DictionaryTree } from '../core/i18n/dictionary';

export const toolsEn = {
  trashPane: {
    ftpOnly: 'The trash exists over SFTP only.',
    reload: 'Reload',
    empty: 'Empty',
    restore: 'Put back',
    destroy: 'Delete for good',
    reading: 'Reading the trash…',
    nothing: 'Nothing in the trash of this folder.',
    unknownDate: 'unknown date',
    today: 'today',
    yesterday: 'yesterday',
    daysAgo: '{count} days ago',
    destroyTitle: 'Delete “{name}” for good?',
    destroyMessage: 'It can no longer be recovered.',
    destroyButton: 'Delete',
    emptyTitle: 'Empty the trash of this folder?',
    emptyOne: '{count} item will be deleted for good.',
    emptyMany: '{count} items will be deleted for good.',
    emptyButton: 'Empty',
  },
} as const satisfies DictionaryTree;

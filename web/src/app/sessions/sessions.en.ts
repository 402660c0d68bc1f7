// The sessions' English texts, key for key the French ones.
import type { SameShape } from '../core/i18n/dictionary';
import type { sessionsFr } from './sessions.fr';

export const sessionsEn: SameShape<typeof sessionsFr> = {
  misc: {
    a11y: {
      toasts: 'Messages',
      sessions: 'Session tabs',
      advanced: 'Advanced options',
      profilePlaceholder: 'Profile name',
      disconnect: 'Close the connection',
    },
    tabs: {
      splitWith: 'Side by side with “{name}”',
      unsplit: 'Separate the tabs',
    },
    connect: {
      sshKey: 'SSH key',
      password: 'Password',
      openInWindow: 'Open in a new window',
      openInTab: 'Open in a tab',
    },
    anchor: {
      remoteSet: 'Anchor set, you will land here',
      localRemoved: 'Anchor removed',
      remoteHome: 'Landing in the home folder',
      failed: 'The anchor could not be saved',
    },
  },
  connection: {
    editServer: 'Edit this server',
    auth: 'Authentication',
    newConnection: 'New connection',
  },
  connect: {
    addServer: 'Add a server',
  },
  badge: {
    edit: 'Edit the server',
  },
  trash: {
    working: 'Moving to the trash…',
    counting: '{done} of {total} moved to the trash',
    stop: 'Stop',
    busy: 'Something is already being moved to the trash',
    journalTrashed: 'moved to the trash',
    one: '“{name}”',
    many: '{count} items',
    done: '{what} moved to the trash',
    undo: 'Undo',
    failedOne: '{count} item could not be moved to the trash',
    failedMany: '{count} items could not be moved to the trash',
    failedDetail: 'See the journal for details',
    restoredOne: '{count} item restored',
    restoredMany: '{count} items restored',
    restoreFailed: 'Nothing could be restored',
    restoreFailedDetail: 'The original folder may have gone',
  },
};

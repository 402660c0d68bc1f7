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
};

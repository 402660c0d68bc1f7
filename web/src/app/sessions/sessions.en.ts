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
      unconnected: 'Connection',
      close: 'Close {title}',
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
    profileTaken:
      '“{name}” already has this protocol, host, user and port: saving here would replace it. Edit that server instead, or delete it first.',
  },
  connect: {
    addServer: 'Add a server',
    panels: {
      form: 'Connection',
      servers: 'Servers',
      serversCount: 'Servers · {count}',
    },
    fields: {
      protocol: 'Protocol',
      host: 'Host',
      hostPlaceholder: 'server.example.com',
      user: 'User',
      userPlaceholder: 'ferryman',
      port: 'Port',
    },
    secret: {
      passphrase: 'Key passphrase',
      passphraseHint: 'Empty if the key is not encrypted',
      account: 'Account password',
      accountHint: 'The user’s SSH password, not a passphrase',
      ftp: 'Password',
      ftpHint: 'Empty = anonymous login',
    },
    ftpWarning: 'FTP sends credentials and files in the clear: prefer SFTP whenever you can.',
    askName: '＋ Save as a profile',
    profileName: 'Profile name',
    profileNamePlaceholder: 'My VPS',
    saveOnlyTitle: 'Saves the profile without connecting.',
    submit: 'Set sail',
    submitting: 'Crossing…',
    trust: {
      title: 'Unknown server',
      message:
        'First connection to {host}. Fingerprint of the server key:\n\n{detail}\n\nCheck that it matches the one you expect before going on.',
      confirm: 'Trust it',
    },
    saveFailed: 'The server was not saved',
    advanced: 'Advanced options',
    footer: 'Velmar · v.{version}',
    greeting: {
      morning: 'Hello.',
      morningName: 'Hello, {name}.',
      evening: 'Good evening.',
      eveningName: 'Good evening, {name}.',
      welcomeBack: 'Good to see you again.',
      welcomeAboard: 'Welcome aboard.',
    },
    crossing: {
      title: 'Crossing',
      landed: 'Safe crossing.',
    },
    servers: {
      noSecret: 'no secret',
      passwordStored: 'password in the keyring',
      keyStored: 'key in the keyring',
      menu: 'Server actions',
      connect: 'Connect',
      edit: 'Edit…',
      rename: 'Rename…',
      delete: 'Delete',
      emptyTitle: 'No saved server',
      emptyHint: 'Give a server a name when you connect to find it here.',
      oneClick: 'One click sets sail.',
    },
    rename: {
      title: 'Rename “{name}”',
      confirm: 'Rename',
    },
    delete: {
      title: 'Delete “{name}”?',
      withSecret:
        'The profile and its secret in the keyring will be erased. The server is not touched, but you will have to type the password or passphrase again to reconnect.',
      withoutSecret:
        'The profile will be erased. The server is not touched, but its settings (landing folder, favorites) will be lost.',
      confirm: 'Delete',
    },
    probe: {
      test: 'Test',
      testing: 'Testing…',
      title: 'Opens a connection without signing in: tells whether the host answers and speaks the right protocol.',
      ok: '{banner} · {millis} ms',
      mismatch: 'It answers, but this is not {expected}: “{banner}”',
      quiet: 'The port answers, but the server says nothing ({millis} ms).',
    },
  },
  advanced: {
    authentication: 'Authentication',
    keyPath: 'SSH key',
    keyPathHint: 'Empty = automatic detection (~/.ssh)',
    thisServer: 'This server',
    environment: 'Environment',
    protection: 'Safeguard',
    none: 'None',
    dev: 'Dev',
    staging: 'Staging',
    prod: 'Prod',
    confirm: 'Confirmation',
    readonly: 'Read only',
    environmentNoneHint: 'No marker: the server is not flagged anywhere in the interface.',
    devHint: 'A discreet Dev badge in the status bar.',
    stagingHint: 'An amber Staging badge in the status bar.',
    prodHint: 'A red, blinking PROD badge, always visible.',
    protectionNoneHint: 'Nothing is asked before deleting.',
    confirmHint: 'Every deletion asks for the host name to be typed again.',
    readonlyHint: 'No write will go to this server: no upload, no deletion, no renaming.',
  },
  badge: {
    edit: 'Edit the server',
  },
};

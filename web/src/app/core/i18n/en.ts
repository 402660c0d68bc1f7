// The core's English texts, key for key the French ones.
import type { SameShape } from './dictionary';
import type { coreFr } from './fr';

export const coreEn: SameShape<typeof coreFr> = {
  common: {
    loading: 'Loading…',
    name: 'Name',
    buttons: {
      cancel: 'Cancel',
      close: 'Close',
      confirm: 'Confirm',
      validate: 'OK',
      save: 'Save',
      add: 'Add',
      understood: 'Got it',
    },
    storageFull: 'Local storage is full: the latest changes could not be saved.',
  },
  shortcuts: {
    closeTab: 'Close tab',
    groups: {
      application: 'Application',
    },
    settings: 'Settings',
    toggleTornel: 'Switch between Velmar and Tornel',
    none: 'No shortcuts in this context.',
  },
  app: {
    updateTitle: 'Update',
    updateReady: 'Velmar {version} is ready',
    updateReadyPlain: 'An update is ready',
    updateDetail: 'Signed installation, restarts in a few seconds',
    install: 'Install',
    newTab: 'New tab',
    openSettings: 'Open settings',
  },
  settingsPanel: {
    title: 'Settings',
    sections: 'Settings sections',
    close: 'Close settings',
    versionHint: 'The keyboard sometimes opens doors.',
    designSoon: 'Design mode is not available yet.',
    tabs: {
      design: 'Design',
      files: 'Files',
      connection: 'Connection',
      shortcuts: 'Shortcuts',
      data: 'Data',
      modules: 'Modules',
      updates: 'Updates',
      about: 'About',
    },
    hidden: {
      name: 'Hidden files',
      desc: 'Show names that begin with a dot.',
    },
    verify: {
      name: 'Verify transfers',
      desc: 'Compare the SHA-256 digest on both sides after every SFTP transfer.',
      aria: 'Verify SFTP transfers with SHA-256',
    },
    parallel: {
      name: 'Simultaneous transfers',
      desc: 'How many files are transferred at once over SFTP, from 1 to 8.',
    },
    notify: {
      name: 'System notifications',
      desc: 'Report failed scheduled tasks through the system while the window is in the background.',
      aria: 'System notifications',
    },
    format: {
      name: 'Format on save',
      desc: 'Format the code before a remote file is saved.',
      aria: 'Format code on save',
    },
    askDownload: {
      name: 'Ask where to download',
      desc: 'Choose the target folder for every download.',
    },
    trash: {
      name: 'Trash purge',
      desc: 'Days before the remote trash forgets what it keeps (0 = never).',
      aria: 'Days before the remote trash is purged',
    },
    localHome: {
      name: 'Local start folder',
      desc: 'Folder the local pane opens at start; empty, the home folder.',
      placeholder: 'Home folder',
      missing: 'This folder does not exist: the pane will open on the home folder.',
    },
    editor: {
      name: 'External editor',
      desc: 'Application that opens remote files for editing; empty, the system’s own.',
      placeholder: 'System default application',
    },
    idle: {
      name: 'Close when idle',
      desc: 'Minutes without activity before a connection is closed, 240 at most (0 = never).',
      aria: 'Idle minutes before a connection is closed',
    },
    data: {
      title: 'Export the configuration',
      desc: 'Writes the appearance, the layout, the settings and the profiles to a JSON file in the Downloads folder.',
      export: 'Export',
      exporting: 'Exporting…',
      exportedIn: 'Exported to',
      leftOut:
        'No secret is included: passwords and passphrases stay in the system keyring, and the values of script environment variables are emptied. This file cannot be imported back.',
    },
    modules: {
      notYet: 'Modules are not available in this version yet.',
    },
    updates: {
      installed: 'Installed version',
      installedBadge: 'installed',
      check: 'Check for updates',
      checking: 'Checking…',
      upToDate: 'Velmar is up to date.',
      available: 'Version {version} available:',
      availableNote: 'the installation checks the signature before applying anything.',
      notes: 'What’s new',
      install: 'Install and restart',
      downloading: 'Downloading…',
      ready: 'Installed, restarting…',
      log: 'Installation log',
    },
    about: {
      system: 'System: {os}',
      version: 'Version {version}',
    },
  },
  settings: {
    language: {
      name: 'Language',
      desc: 'Language of the interface.',
    },
    french: 'Français',
    english: 'English',
  },
  changelog: {
    group: {
      new: '{count} new feature',
      newMany: '{count} new features',
    },
  },
  errors: {
    sftp_only_write_text: 'Writing a file is available over SFTP only.',
    sftp_only_create_file: 'Creating a file is available over SFTP only.',
    sftp_only_system_stats: 'System stats are available over SFTP only.',
    sftp_only_disk_usage: 'Disk analysis is available over SFTP only.',
    sftp_only_sudo: 'Elevation is available over SFTP only.',
    sftp_only_checksum: 'Checksums are available over SFTP only.',
    sftp_only_preview: 'Image preview is available over SFTP only.',
    sftp_only_trash: 'The trash is available over SFTP only.',
    sftp_only_git: 'Git is available over SSH only.',
    read_dir: 'Could not read the folder',
    mkdir: 'Could not create',
    remove: 'Could not delete',
    rename: 'Could not rename',
    copy: 'Could not copy',
    connect: 'Could not connect',
    auth: 'Authentication refused',
    cert_no_authority:
      'This server presents a host certificate, but no authority is declared for it in ~/.ssh/known_hosts (an “@cert-authority” line).',
    cert_invalid: 'The host certificate is not valid: signature, unknown authority, or expired validity dates.',
    cert_not_host:
      'This server presents a user certificate, not a host certificate: it proves nothing about its identity.',
    cert_wrong_host: 'The host certificate was not issued for this machine name.',
    cert_critical_options:
      'The certificate carries critical options Velmar cannot interpret: the connection is refused as a precaution.',
    key_missing: 'Key not found',
    no_key: 'No SSH key found in ~/.ssh',
    key_unreadable: 'Key unreadable (encrypted without a passphrase?)',
    auth_password: 'Authentication refused (password)',
    auth_both: 'Authentication refused (key and password)',
    sftp_session: 'Could not open the SFTP session',
    report_offline: 'The report could not be sent: check your connection.',
    report_invalid: 'A field was not accepted',
    report_rate: 'Too many reports at once: try again in a few minutes.',
    report_no_key: 'This build of Velmar cannot send reports: email instead.',
    report_unavailable: 'Reporting is unavailable right now',
  },
};

// The modules area's English texts, under modules in the dictionary.
import type { SameShape } from '../core/i18n/dictionary';
import type { modulesFr } from './modules.fr';

export const modulesEn: SameShape<typeof modulesFr> = {
  host: {
    loadFailed: 'loading: ',
    workerFailed: 'worker: ',
    workerError: 'worker error',
    activated: 'enabled',
    deactivated: 'disabled',
    flooded: 'stopped: too many messages',
    confirmWrite: 'The module “{name}” wants to write {path}',
    confirmRemove: 'The module “{name}” wants to delete {path}',
    confirmMessage: 'This server asks for confirmation: type “{host}” to accept.',
    confirmRefused: 'Refused by the user.',
  },
  panel: {
    empty: 'No module has a view to show yet.',
    emptyHint: 'Modules that render a dashboard will appear here.',
    collapse: 'Collapse',
    expand: 'Expand',
  },
  guide: {
    title: 'Write a module',
    subtitle: 'The development guide: manifest, permissions, velmar.* API, complete examples',
    loading: 'Loading…',
    failed: 'The guide could not be loaded. It is also in the repository, under web/src/assets/module-development.md.',
    close: 'Close',
  },
  settings: {
    guide: 'Write a module',
    intro:
      'Modules are scripts without network that act only through the permissions they declare, with your account’s rights: local:read reads any file you can read on this computer (SSH keys and the other modules’ data included), remote:read and remote:write read and change the tab’s server as you would. Enable only modules whose author you know.',
    monitorDescription: 'The server’s disk, memory, load and processes, read during the session.',
    openFolder: 'Open the modules folder',
    refresh: 'Refresh',
    permissions: 'Permissions: {list}',
    noPermission: 'No permission',
    enable: 'Enable {name}',
    delete: 'Delete {name}',
    deleteTitle: 'Delete the module “{name}”?',
    deleteMessage: 'Its folder is erased. Type “{name}” to confirm.',
    deleteButton: 'Delete',
    deleted: 'Module deleted',
    none: 'No module installed.',
  },
};

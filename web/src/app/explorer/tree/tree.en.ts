// The English texts of this area, key for key the French ones.
import type { SameShape } from '../../core/i18n/dictionary';
import type { treeFr } from './tree.fr';

export const treeEn: SameShape<typeof treeFr> = {
  title: 'Server',
  expand: 'Expand {name}',
  collapse: 'Collapse {name}',
  refused: 'access denied',
  empty: 'empty',
  menu: {
    open: 'Open',
    preview: 'Preview',
    expand: 'Expand',
    collapse: 'Collapse',
    download: 'Download',
    downloadMany: 'Download {count} files',
    rename: 'Rename…',
    delete: 'Delete permanently',
    deleteMany: 'Delete {count} items permanently',
    selected: '{count} items selected',
    withDirs: 'including {dirs} folder(s)',
  },
  folder: {
    openTerminal: 'Open terminal here',
    addFavorite: 'Add to favorites',
    removeFavorite: 'Remove from favorites',
    deepSearch: 'Search in depth…',
    anchor: 'Anchor for the connection',
    unanchor: 'Remove the connection anchor',
    favoriteFailed: 'The favorite could not be saved',
  },
  copy: {
    remotePath: 'The remote path',
    scp: 'The scp command',
    permissions: 'The permissions',
  },
  rename: {
    title: 'Rename “{name}”',
    confirm: 'Rename',
    failed: 'Rename failed',
  },
  revealFailed: 'The file manager could not show “{name}”',
};

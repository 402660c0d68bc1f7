// The English texts of this area, key for key the French ones.
import type { SameShape } from '../../core/i18n/dictionary';
import type { dragFr } from './drag.fr';

export const dragEn: SameShape<typeof dragFr> = {
  count: '{count} items',
  copyTo: 'Copy {what} to {where}',
  moveTo: 'Move {what} to {where}',
  uploadTo: 'Upload {what} to {where}',
  downloadTo: 'Download {what} into {where}',
  copyWhat: 'Copy {what}',
  drop: 'Drop',
  intoItself: 'A folder cannot be dropped into itself',
  readOnly: 'Read-only server: drop refused.',
  ftp: 'Cannot drop on an FTP connection',
  ftpDetail: 'Copies between servers go through SFTP.',
  failed: 'The drop failed',
  foreign: {
    readOnly: 'This session is read-only.',
    needsSftp: 'Dropping between windows needs an SFTP session.',
    unreadable: 'The drop from another window could not be read: nothing was done.',
  },
  handOff: 'The drop into the other window failed',
} as const;

// The English texts of drops from the system's file manager, key for key the French ones.
import type { SameShape } from '../../core/i18n/dictionary';
import type { osDropsFr } from './os-drops.fr';

export const osDropsEn: SameShape<typeof osDropsFr> = {
  localTarget: 'Files dropped from the file manager go to a server, not to the local disk.',
  readOnly: 'Read-only server: drop refused.',
};

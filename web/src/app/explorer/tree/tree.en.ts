// The English texts of this area, key for key the French ones.
import type { SameShape } from '../../core/i18n/dictionary';
import type { treeFr } from './tree.fr';

export const treeEn: SameShape<typeof treeFr> = {};

// The English texts of this area, key for key the French ones.
import type { SameShape } from '../../core/i18n/dictionary';
import type { transfersFr } from './transfers.fr';

export const transfersEn: SameShape<typeof transfersFr> = {};

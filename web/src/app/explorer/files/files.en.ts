// The English texts of this area, key for key the French ones.
import type { SameShape } from '../../core/i18n/dictionary';
import type { filesFr } from './files.fr';

export const filesEn: SameShape<typeof filesFr> = {};

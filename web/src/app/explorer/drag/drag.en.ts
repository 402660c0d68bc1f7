// The English texts of this area, key for key the French ones.
import type { SameShape } from '../../core/i18n/dictionary';
import type { dragFr } from './drag.fr';

export const dragEn: SameShape<typeof dragFr> = {};

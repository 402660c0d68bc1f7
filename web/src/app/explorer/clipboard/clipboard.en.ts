// The English texts of this area, key for key the French ones.
import type { SameShape } from '../../core/i18n/dictionary';
import type { clipboardFr } from './clipboard.fr';

export const clipboardEn: SameShape<typeof clipboardFr> = {};

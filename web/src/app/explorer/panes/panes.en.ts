// The English texts of this area, key for key the French ones.
import type { SameShape } from '../../core/i18n/dictionary';
import type { panesFr } from './panes.fr';

export const panesEn: SameShape<typeof panesFr> = {};

// The English texts of this area, key for key the French ones.
import type { SameShape } from '../../core/i18n/dictionary';
import type { serverPaneFr } from './server-pane.fr';

export const serverPaneEn: SameShape<typeof serverPaneFr> = {};

// What this area gives the explorer to draw a tab's git state: the chip, and the panel loaded on first use.
import type { GitWidgets } from '../../sessions/git-view';
import { GitChipSlot } from './git-chip-slot';

export const GIT_WIDGET_TYPES: GitWidgets = {
  chip: GitChipSlot,
  panel: () => import('./git-panel').then((m) => m.GitPanel),
};

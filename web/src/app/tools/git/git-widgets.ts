// What this area gives the explorer to draw a tab's git state: the chip and the panel, each loaded on first use.
import type { GitWidgets } from '../../sessions/git-view';

export const GIT_WIDGET_TYPES: GitWidgets = {
  chip: () => import('./git-chip-slot').then((m) => m.GitChipSlot),
  panel: () => import('./git-panel').then((m) => m.GitPanel),
};

// What makes one dock differ from the other: where it is stored, which panels it holds, which one it cannot do
// without, and the tree it starts from.
import { CLASSIC_PRESET } from './dock-presets';
import { group, split, type LayoutNode } from './layout-node';

export interface DockConfig {
  /** Before the window's scope is added. */
  readonly storageKey: string;
  readonly panels: readonly string[];
  /** A stored tree without it is refused, and no edge holding it can be hidden. */
  readonly required: string;
  readonly defaultTree: () => LayoutNode;
}

export const EXPLORER_DOCK: DockConfig = {
  storageKey: 'velmar:dock',
  panels: [
    'local',
    'tree',
    'server',
    'preview',
    'transfers',
    'journal',
    'logs',
    'terminal',
    'modules',
    'search',
    'trash',
    'favorites',
    'server2',
    'terminal2',
  ],
  required: 'server',
  defaultTree: CLASSIC_PRESET.build,
};

export const TORNEL_DOCK: DockConfig = {
  storageKey: 'velmar:dock-tornel',
  panels: ['tornelDeck', 'tornelEditor', 'tornelServer', 'tornelOutput', 'tornelShell', 'tornelRuns'],
  required: 'tornelDeck',
  defaultTree: () =>
    split('row', [
      [group(['tornelServer']), 0.22],
      [
        split('column', [
          [group(['tornelDeck']), 0.62],
          [group(['tornelOutput', 'tornelShell']), 0.38],
        ]),
        0.56,
      ],
      [group(['tornelRuns']), 0.22],
    ]),
};

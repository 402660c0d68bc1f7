// The explorer's five ready-made layouts. Each build makes fresh node ids.
import { group, split, type LayoutNode } from './layout-node';

export interface DockPreset {
  /** Dictionary keys of the name and the one-line hint. */
  readonly label: string;
  readonly hint: string;
  readonly build: () => LayoutNode;
}

const BOTTOM = ['transfers', 'journal', 'logs', 'terminal'] as const;

export const CLASSIC_PRESET: DockPreset = {
  label: 'workbench.presets.classic.label',
  hint: 'workbench.presets.classic.hint',
  build: () =>
    split('column', [
      [
        split('row', [
          [
            split('column', [
              [group(['local']), 0.55],
              [group(['tree']), 0.45],
            ]),
            0.24,
          ],
          [group(['server']), 0.52],
          [group(['preview']), 0.24],
        ]),
        0.56,
      ],
      // Room for ten rows of terminal, and the git panel beside it, at 1280×800.
      [group(BOTTOM), 0.44],
    ]),
};

export const DOCK_PRESETS: readonly DockPreset[] = [
  CLASSIC_PRESET,
  {
    label: 'workbench.presets.twoColumns.label',
    hint: 'workbench.presets.twoColumns.hint',
    build: () =>
      split('column', [
        [
          split('row', [
            [group(['local']), 0.5],
            [group(['server']), 0.5],
          ]),
          0.72,
        ],
        [group(BOTTOM), 0.28],
      ]),
  },
  {
    label: 'workbench.presets.server.label',
    hint: 'workbench.presets.server.hint',
    build: () =>
      split('row', [
        [group(['tree']), 0.2],
        [group(['server']), 0.56],
        [group(['preview']), 0.24],
      ]),
  },
  {
    label: 'workbench.presets.terminal.label',
    hint: 'workbench.presets.terminal.hint',
    build: () =>
      split('column', [
        [
          split('row', [
            [group(['server']), 0.45],
            [group(['terminal']), 0.55],
          ]),
          0.78,
        ],
        [group(['transfers', 'journal', 'logs']), 0.22],
      ]),
  },
  {
    label: 'workbench.presets.minimal.label',
    hint: 'workbench.presets.minimal.hint',
    build: () =>
      split('row', [
        [group(['local']), 0.5],
        [group(['server']), 0.5],
      ]),
  },
];

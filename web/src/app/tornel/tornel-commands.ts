// What the Tornel page adds while it lives: its two shortcuts and its palette commands.
import { inject } from '@angular/core';
import type { ShortcutEntry } from '../core/shortcuts/shortcut-registry';
import type { PaletteCommand } from '../workbench/palette/palette-command';
import { PALETTE_RANK, type PaletteSource } from '../workbench/palette/palette-commands';
import { TornelPageState } from './tornel-page-state';
import { TornelScripts } from './tornel-scripts';

// The sheet lists them with the explorer's file shortcuts.
const FILES = 'explorer.shortcutGroups.files';

/** Call in the page's injection context. */
export function tornelShortcuts(): ShortcutEntry[] {
  const state = inject(TornelPageState);
  const scripts = inject(TornelScripts);
  return [
    {
      keys: 'mod+shift+s',
      label: () => state.t('manage.newScript'),
      group: FILES,
      when: () => state.canWrite(),
      run: () => scripts.newScript(),
    },
    {
      keys: 'mod+shift+c',
      label: () => state.t('manage.newCategory'),
      group: FILES,
      when: () => state.canWrite(),
      run: () => void scripts.newCategory(),
    },
  ];
}

/** Call in the page's injection context. */
export function tornelCommands(): PaletteSource {
  const state = inject(TornelPageState);
  const scripts = inject(TornelScripts);
  const command = (id: string, label: string, keywords: string, icon: string, run: () => void): PaletteCommand => ({
    id: `tornel:${id}`,
    category: 'commandes',
    label,
    keywords: state.t(`commands.${keywords}`),
    icon,
    hint: state.t('commands.hint'),
    run,
  });
  return {
    rank: PALETTE_RANK.files,
    commands: () => {
      if (!state.session()) return [];
      const list: PaletteCommand[] = [];
      if (state.canWrite()) {
        list.push(command('new-script', state.t('manage.newScript'), 'newScript', 'file', () => scripts.newScript()));
        list.push(
          command('new-category', state.t('manage.newCategory'), 'newCategory', 'folder-plus', () => {
            void scripts.newCategory();
          }),
        );
      }
      if (state.canExecute()) {
        list.push(command('check', state.t('server.checkTitle'), 'check', 'shield-check', () => void state.diagnose()));
      }
      return list;
    },
  };
}

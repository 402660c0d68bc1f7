// The look as the window configuration sync shares it: the theme, appearance and custom theme services' state, read
// again when another window announces a change.
import { inject, type Provider } from '@angular/core';
import { CONFIG_SYNC_SOURCES, type ConfigSyncSource } from '../core/window-config-sync';
import { AppearanceService } from './appearance-service';
import { CustomThemeService } from './custom-theme-service';
import { ThemeService } from './theme-service';

export function provideLookSync(): Provider {
  return {
    provide: CONFIG_SYNC_SOURCES,
    useFactory: (): readonly ConfigSyncSource[] => {
      const themes = inject(ThemeService);
      const appearance = inject(AppearanceService);
      const custom = inject(CustomThemeService);
      return [
        {
          watched: () => [themes.preference(), themes.accent(), themes.unlocked()],
          reload: () => themes.reloadFromStorage(),
        },
        { watched: () => appearance.appearance(), reload: () => appearance.reloadFromStorage() },
        { watched: () => [custom.custom(), custom.unlocked()], reload: () => custom.reloadFromStorage() },
      ];
    },
  };
}

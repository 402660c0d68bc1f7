// The look as the window configuration sync shares it: the theme service's state, read again when another window
// announces a change.
import { inject, type Provider } from '@angular/core';
import { CONFIG_SYNC_SOURCES, type ConfigSyncSource } from '../core/window-config-sync';
import { ThemeService } from './theme-service';

export function provideLookSync(): Provider {
  return {
    provide: CONFIG_SYNC_SOURCES,
    useFactory: (): readonly ConfigSyncSource[] => {
      const themes = inject(ThemeService);
      return [
        {
          watched: () => [themes.preference(), themes.accent(), themes.unlocked()],
          reload: () => themes.reloadFromStorage(),
        },
      ];
    },
  };
}

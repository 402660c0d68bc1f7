// What the modules area brings to the window: the Modules panel, the palette's module commands, the settings'
// modules tab, and the host, which starts only in the main window.
import {
  inject,
  makeEnvironmentProviders,
  provideEnvironmentInitializer,
  type EnvironmentProviders,
} from '@angular/core';
import { SETTINGS_MODULES_TAB } from '../core/settings/settings-modules-tab';
import { PanelRegistry } from '../workbench/panel-registry';
import { PALETTE_RANK, PaletteCommands } from '../workbench/palette/palette-commands';
import { ModuleCatalog } from './module-catalog';
import { MODULES_PANEL, ModuleHost } from './module-host';

export function provideModules(): EnvironmentProviders {
  return makeEnvironmentProviders([
    { provide: SETTINGS_MODULES_TAB, useValue: () => import('./module-settings').then((m) => m.ModuleSettings) },
    provideEnvironmentInitializer(() => {
      const catalog = inject(ModuleCatalog);
      const host = inject(ModuleHost);
      inject(PanelRegistry).register([
        {
          id: MODULES_PANEL,
          icon: 'layout-grid',
          home: 'right',
          load: () => import('./module-panel').then((m) => m.ModulePanel),
        },
      ]);
      inject(PaletteCommands).register({ rank: PALETTE_RANK.modules, commands: () => host.commands() });
      host.start(catalog.modules, () => catalog.refresh());
    }),
  ]);
}

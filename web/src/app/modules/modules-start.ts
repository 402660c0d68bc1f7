// What the modules area brings to the window: the Modules panel, the palette's module commands, the settings'
// modules tab, and the host, which only the main window loads and starts (in its own chunk: the connect page
// needs none of it).
import {
  Injector,
  inject,
  makeEnvironmentProviders,
  provideEnvironmentInitializer,
  signal,
  type EnvironmentProviders,
  type Signal,
} from '@angular/core';
import { SETTINGS_MODULES_TAB } from '../core/settings/settings-modules-tab';
import { isMainWindow } from '../core/window';
import { PanelRegistry } from '../workbench/panel-registry';
import type { PaletteCommand } from '../workbench/palette/palette-command';
import { PALETTE_RANK, PaletteCommands } from '../workbench/palette/palette-commands';
import { ModuleCatalog } from './module-catalog';

const MODULES_PANEL = 'modules';

export function provideModules(): EnvironmentProviders {
  return makeEnvironmentProviders([
    { provide: SETTINGS_MODULES_TAB, useValue: () => import('./module-settings').then((m) => m.ModuleSettings) },
    provideEnvironmentInitializer(() => {
      const catalog = inject(ModuleCatalog);
      const injector = inject(Injector);
      const hostCommands = signal<Signal<readonly PaletteCommand[]> | null>(null);
      inject(PanelRegistry).register([
        {
          id: MODULES_PANEL,
          icon: 'layout-grid',
          home: 'right',
          load: () => import('./module-panel').then((m) => m.ModulePanel),
        },
      ]);
      inject(PaletteCommands).register({ rank: PALETTE_RANK.modules, commands: () => hostCommands()?.() ?? [] });
      if (!isMainWindow()) return;
      void import('./module-host').then(({ ModuleHost }) => {
        const host = injector.get(ModuleHost);
        hostCommands.set(host.commands);
        host.start(catalog.modules, () => catalog.refresh());
      });
    }),
  ]);
}

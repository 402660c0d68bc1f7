import { provideDictionaries } from './dictionaries';
import { provideExportSources } from './export-sources';
import { provideDesignMode } from './look/design-service';
import { provideLookSync } from './look/look-sync';
import { provideClosedPanels } from './workbench/closed-panels-provider';
import { provideWindowTransfers } from './explorer/transfers/window-transfers';
import { providePalettePatternCheck, providePalettePatternExplainer } from './tools/search/palette-pattern-names';
import { provideTornelWatch } from './tornel/tornel-watch-start';
import { provideModules } from './modules/modules-start';
import { GIT_WIDGETS } from './sessions/git-view';
import { BRAND_MARK } from './core/brand-mark-token';
import { GIT_WIDGET_TYPES } from './tools/git/git-widgets';
import {
  ApplicationConfig,
  inject,
  provideBrowserGlobalErrorListeners,
  provideEnvironmentInitializer,
  provideZonelessChangeDetection,
} from '@angular/core';
import { StorageFailureToast } from './core/toasts/storage-failure-toast';

export const appConfig: ApplicationConfig = {
  providers: [
    provideBrowserGlobalErrorListeners(),
    provideZonelessChangeDetection(),
    provideWindowTransfers(),
    provideEnvironmentInitializer(() => inject(StorageFailureToast)),
    provideDictionaries(),
    provideExportSources(),
    provideClosedPanels(),
    provideLookSync(),
    provideDesignMode(),
    provideTornelWatch(),
    // User modules: the panel, their palette commands, the settings tab, and the host in the main window.
    provideModules(),
    // The explorer draws each tab's git chip and panel with the git area's components.
    { provide: GIT_WIDGETS, useValue: GIT_WIDGET_TYPES },
    // The connect page and the release notes wear the look's brand mark.
    { provide: BRAND_MARK, useValue: () => import('./look/mark/velmar-mark').then((m) => m.VelmarMark) },
    // The palette's regex filter warns of what the server's search would not understand, and explains the pattern.
    providePalettePatternCheck(),
    providePalettePatternExplainer(),
  ],
};

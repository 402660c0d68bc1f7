import { provideDictionaries } from './dictionaries';
import { provideExportSources } from './export-sources';
import { provideLookSync } from './look/look-sync';
import { provideClosedPanels } from './workbench/closed-panels-provider';
import { provideActiveTransferCount } from './explorer/transfers/window-transfers';
import { providePalettePatternCheck } from './tools/search/palette-pattern-names';
import { provideTornelWatch } from './tornel/tornel-watch-start';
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
    provideActiveTransferCount(),
    provideEnvironmentInitializer(() => inject(StorageFailureToast)),
    provideDictionaries(),
    provideExportSources(),
    provideClosedPanels(),
    provideLookSync(),
    provideTornelWatch(),
    // The palette's regex filter warns of what the server's search would not understand.
    providePalettePatternCheck(),
  ],
};

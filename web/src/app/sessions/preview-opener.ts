// How the explorer opens a server file in the tab's preview without knowing the area that draws it: the tab host
// provides the tab's documents under this token.
import { InjectionToken } from '@angular/core';

export interface PreviewOpener {
  /** Opens the file as a document of the tab's preview, or activates it when it is open already. */
  openFile(path: string, name: string): void;
}

export const PREVIEW_OPENER = new InjectionToken<PreviewOpener>('PREVIEW_OPENER');

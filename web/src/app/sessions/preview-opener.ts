// How the explorer and Tornel open a server file in the tab's preview without knowing the area that draws it: the
// tab host provides the tab's documents under this token.
import { InjectionToken } from '@angular/core';

export interface PreviewOpener {
  /** Opens the file as a document of the tab's preview, or activates it when it is open already. */
  openFile(path: string, name: string): void;
  /** Opens the file as `openFile` does and, once its text is read, selects the line and brings it into view. */
  openFileAt(path: string, name: string, target: { readonly line: number }): Promise<void>;
  /** Opens the file as `openFile` does and asks the preview to show it side by side with a file of another tab. */
  compareWith(path: string, name: string, other: CompareTarget): void;
}

/** A file of another tab session. */
export interface CompareTarget {
  /** The tab session that reads it. */
  readonly session: string;
  readonly path: string;
}

export const PREVIEW_OPENER = new InjectionToken<PreviewOpener>('PREVIEW_OPENER');

// How the preview downloads a server file and copies its path with the explorer's own actions, without knowing the
// area that holds them: the tab host provides the tab's under this token.
import { InjectionToken } from '@angular/core';

export interface FileHandoff {
  /** Downloads the file into the local pane's folder through the tab's transfer queue, as the explorer does. */
  download(remotePath: string, name: string, size: number): Promise<boolean>;
  /** Puts the text on the system clipboard, with the explorer's toast either way. */
  copyPath(text: string): Promise<void>;
}

export const FILE_HANDOFF = new InjectionToken<FileHandoff>('FILE_HANDOFF');

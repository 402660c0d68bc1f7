// How the explorer and the preview start editing a server file in a program of this computer without knowing the
// area that keeps the edit sessions: the tab host provides the tab's tracker under this token.
import { InjectionToken } from '@angular/core';

export interface RemoteEditor {
  /** Opens the file in the user's editor, once per file: a file edited already is left as it is. */
  start(remotePath: string, name: string): Promise<void>;
}

export const REMOTE_EDITOR = new InjectionToken<RemoteEditor>('REMOTE_EDITOR');

// The folder and copy entries shared by the tree's menu and the server pane's menus.
// (Skeleton: the signatures the server pane codes against; the bodies come with the tree's own work.)
import { Injectable } from '@angular/core';
import type { MenuItem } from '../context-menu/menu-item';
import type { TabSession } from '../../sessions/tab-session';

export interface CopyTarget {
  readonly name: string;
  readonly isDir: boolean;
  readonly mode?: number;
}

@Injectable({ providedIn: 'root' })
export class ServerFolderMenu {
  /** Entries for one remote folder of the session: favourite, anchor, … */
  folderActions(session: TabSession, path: string): MenuItem[] {
    void session;
    void path;
    return [];
  }

  /** The "Copier" entry: names, paths, remote path, scp command, permissions. */
  copyActions(session: TabSession, entries: readonly CopyTarget[], paths: readonly string[]): MenuItem[] {
    void session;
    void entries;
    void paths;
    return [];
  }
}

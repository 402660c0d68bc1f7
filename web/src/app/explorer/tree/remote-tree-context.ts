// What the tree panel hands down to its rows: the focused tab and its tree. Rows of the local pane have none.
import { InjectionToken, type Signal } from '@angular/core';
import type { TabSession } from '../../sessions/tab-session';
import type { RemoteTree } from './remote-tree';

export interface RemoteTreeContext {
  readonly tab: Signal<TabSession | null>;
  readonly tree: Signal<RemoteTree | null>;
}

export const REMOTE_TREE_CONTEXT = new InjectionToken<RemoteTreeContext>('REMOTE_TREE_CONTEXT');

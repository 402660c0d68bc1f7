// Which pane has the hand for keyboard actions: the last pointer press inside the explorer decides.
import { Injectable, computed, inject, signal } from '@angular/core';
import { DockLayout } from '../../workbench/dock/dock-service';
import type { DirectoryListing } from '../../sessions/directory-listing';
import { TabSessions } from '../../sessions/tab-sessions';
import { LocalFiles } from '../local/local-files';

export type PaneScope = 'server' | 'local' | 'tree';

/** The scope a press on a panel (or its dock tab) gives: any panel but local and tree counts as the server's. */
export function scopeOfPanel(panel: string | null): PaneScope {
  if (panel === 'local') return 'local';
  if (panel === 'tree') return 'tree';
  return 'server';
}

@Injectable({ providedIn: 'root' })
export class ExplorerState {
  readonly #dock = inject(DockLayout);
  readonly #tabs = inject(TabSessions);
  readonly #local = inject(LocalFiles);

  readonly paneScope = signal<PaneScope>('server');

  readonly localHasHand = computed(() => this.paneScope() === 'local' && this.#dock.openPanels().includes('local'));
  readonly treeHasHand = computed(() => this.paneScope() === 'tree' && this.#dock.openPanels().includes('tree'));

  /** The focused tab's remote session once it is connected. */
  readonly focusedRemote = computed(() => {
    const remote = this.#tabs.focused()?.remote() ?? null;
    return remote?.connectionId() ? remote : null;
  });

  readonly connected = computed(() => this.focusedRemote() !== null);

  /** Connected and not read-only. */
  readonly writable = computed(() => {
    const remote = this.focusedRemote();
    return remote !== null && remote.protection() !== 'readonly';
  });

  /** What keyboard actions act on: the local listing when it has the hand, else the focused server listing. */
  target(): DirectoryListing | null {
    return this.localHasHand() ? this.#local : this.focusedRemote();
  }
}

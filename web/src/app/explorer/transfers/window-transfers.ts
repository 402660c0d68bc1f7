// The transfers of every tab of the window, tab by tab in tab order: what the transfer panel lists, the dock's
// transfers tab counts and the modules follow (the first tab's).
import { Injectable, computed, inject, untracked, type Provider, type Signal } from '@angular/core';
import { FIRST_TAB_TRANSFERS, type FirstTabTransfers } from '../../sessions/first-tab-transfers';
import type { TabSession } from '../../sessions/tab-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { ACTIVE_TRANSFER_COUNT } from '../../workbench/dock/tab-counts';
import { TransferQueue } from '../actions/transfer-queue';
import type { TransferRecord } from './transfer-record';

export interface TabQueue {
  readonly session: TabSession;
  readonly queue: TransferQueue;
}

export interface TransferRow {
  readonly record: TransferRecord;
  readonly session: TabSession;
  readonly queue: TransferQueue;
}

@Injectable({ providedIn: 'root' })
export class WindowTransfers {
  readonly #tabs = inject(TabSessions);

  /** Each tab that has a host, with its queue. */
  readonly queues = computed<TabQueue[]>(() =>
    this.#tabs.sessions().flatMap((session) => {
      const injector = session.injector();
      // The first look creates the tab's queue: outside the reactive read, since creating services is no read.
      const queue = injector ? untracked(() => injector.get(TransferQueue, null)) : null;
      return queue ? [{ session, queue }] : [];
    }),
  );

  /** Tab by tab, each tab's list newest first. */
  readonly rows = computed<TransferRow[]>(() =>
    this.queues().flatMap(({ session, queue }) => queue.transfers().map((record) => ({ record, session, queue }))),
  );

  /** The first tab's list, null while that tab has no queue. */
  readonly firstTab = computed<FirstTabTransfers>(() => {
    const first = this.#tabs.sessions()[0];
    if (!first) return { session: null, transfers: null };
    const found = this.queues().find(({ session }) => session === first);
    return { session: first.id, transfers: found ? found.queue.transfers() : null };
  });

  readonly activeCount = computed(() => this.#sum((queue) => queue.activeCount()));
  readonly runningCount = computed(() => this.#sum((queue) => queue.runningCount()));
  readonly queuedCount = computed(() => this.#sum((queue) => queue.queuedCount()));

  cancelAll(): void {
    for (const { queue } of this.queues()) queue.cancelAll();
  }

  clearFinished(): Promise<void> {
    return Promise.all(this.queues().map(({ queue }) => queue.clearFinished())).then(() => {});
  }

  #sum(count: (queue: TransferQueue) => number): number {
    return this.queues().reduce((total, { queue }) => total + count(queue), 0);
  }
}

/**
 * Gives the dock's transfers tab the number of transfers waiting or running in all tabs of the window, and the
 * modules the first tab's transfers.
 */
export function provideWindowTransfers(): Provider[] {
  return [
    { provide: ACTIVE_TRANSFER_COUNT, useFactory: (): Signal<number> => inject(WindowTransfers).activeCount },
    { provide: FIRST_TAB_TRANSFERS, useFactory: (): Signal<FirstTabTransfers> => inject(WindowTransfers).firstTab },
  ];
}

// The transfers of every tab of the window, tab by tab in tab order: what the transfer panel lists and the dock's
// transfers tab counts.
import { Injectable, computed, inject, untracked, type Provider, type Signal } from '@angular/core';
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

/** Gives the dock's transfers tab the number of transfers waiting or running in all tabs of the window. */
export function provideActiveTransferCount(): Provider {
  return {
    provide: ACTIVE_TRANSFER_COUNT,
    useFactory: (): Signal<number> => inject(WindowTransfers).activeCount,
  };
}

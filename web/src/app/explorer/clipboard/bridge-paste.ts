// A paste of files clipped on another server: every conflict is asked first, one after the other, while the copies
// already settled run through the transfer queue's server-to-server bridge under its slots. A cut removes each
// source only once its copy has arrived.
import { inject } from '@angular/core';
import { childPath } from '../../core/child-path';
import type { ItemDone, StopRequested } from '../../core/batch/batch-progress';
import { I18nService } from '../../core/i18n/i18n.service';
import { ToastCenter } from '../../core/toasts/toast-center';
import { RemoteSession } from '../../sessions/remote-session';
import { TransferQueue } from '../actions/transfer-queue';
import type { Clip } from './clip';
import type { ConflictMemory, ConflictSettler } from './paste-conflicts';
import { emptyTally, type PasteTally } from './paste-report';

/** Made in the clipboard's injection context. */
export class BridgePaste {
  readonly #remote = inject(RemoteSession);
  readonly #queue = inject(TransferQueue);
  readonly #toasts = inject(ToastCenter);
  readonly #i18n = inject(I18nService);

  constructor(private readonly conflicts: ConflictSettler) {}

  async run(clip: Clip, dir: string, itemDone: ItemDone, stopRequested: StopRequested): Promise<PasteTally> {
    const route = `${clip.host} → ${this.#remote.host()}`;
    const files = clip.entries.filter((entry) => !entry.isDir);
    const folders = clip.entries.length - files.length;
    if (folders > 0) {
      this.#toasts.info(this.#t(folders === 1 ? 'bridge.foldersOne' : 'bridge.foldersMany', { n: folders }), {
        detail: this.#t('bridge.foldersDetail'),
      });
    }

    const tally = emptyTally(files.length);
    const memory: ConflictMemory = { decision: null };
    const copies: Promise<void>[] = [];
    for (const file of files) {
      if (stopRequested()) break;
      const source = childPath(clip.fromDir, file.name);
      const decision = await this.conflicts.settle({
        source,
        target: childPath(dir, file.name),
        entry: file,
        several: files.length > 1,
        memory,
        dir,
        sourceConnection: clip.connectionId,
        local: false,
      });
      if (decision.kind === 'skip') {
        tally.skipped++;
        itemDone();
        continue;
      }
      const name = decision.as ?? file.name;
      copies.push(this.#copyOne(clip, file.name, source, childPath(dir, name), name, route, tally, itemDone));
    }
    await Promise.all(copies);
    return tally;
  }

  async #copyOne(
    clip: Clip,
    sourceName: string,
    source: string,
    target: string,
    name: string,
    route: string,
    tally: PasteTally,
    itemDone: ItemDone,
  ): Promise<void> {
    const copied = await this.#queue.bridge(clip.connectionId, source, target, name, route).catch(() => false);
    if (!copied) {
      tally.failed++;
      itemDone();
      return;
    }
    tally.done++;
    if (clip.mode === 'cut') {
      // The source connection is reached through this tab's files: both ends of a bridge take server copies.
      try {
        await this.#remote.fs().remove(clip.connectionId, source, false);
      } catch {
        this.#toasts.error(this.#t('bridge.notRemoved', { name: sourceName }), { detail: clip.host });
      }
    }
    itemDone();
  }

  #t(key: string, params?: Record<string, unknown>): string {
    return this.#i18n.t(`explorer.clipboard.${key}`, params);
  }
}

// A paste between two folders of the tab's own server: a server-side copy, or a rename for a cut, one item after
// the other inside one privileged-retry group, so that the moves refused for lack of rights are replayed together.
import { inject } from '@angular/core';
import { childPath } from '../../core/child-path';
import { ActivityJournal } from '../../core/journal/activity-journal';
import type { ItemDone, StopRequested } from '../../core/batch/batch-progress';
import { RemoteSession } from '../../sessions/remote-session';
import type { Clip } from './clip';
import type { ConflictMemory, ConflictSettler } from './paste-conflicts';
import { emptyTally, type PasteTally } from './paste-report';
import { textOf } from '../../core/errors';

/** Made in the clipboard's injection context. */
export class SameServerPaste {
  readonly #remote = inject(RemoteSession);
  readonly #journal = inject(ActivityJournal);

  constructor(private readonly conflicts: ConflictSettler) {}

  async run(clip: Clip, dir: string, itemDone: ItemDone, stopRequested: StopRequested): Promise<PasteTally> {
    const remote = this.#remote;
    const tally = emptyTally(clip.entries.length);
    const memory: ConflictMemory = { decision: null };
    await remote.runBatch(async () => {
      for (const entry of clip.entries) {
        if (stopRequested()) break;
        const source = childPath(clip.fromDir, entry.name);
        const target = childPath(dir, entry.name);
        const decision = await this.conflicts.settle({
          source,
          target,
          entry,
          several: clip.entries.length > 1,
          memory,
          dir,
          local: false,
        });
        if (decision.kind === 'skip') {
          tally.skipped++;
          itemDone();
          continue;
        }
        const final = decision.as === undefined ? target : childPath(dir, decision.as);
        if (clip.mode === 'copy') {
          await this.#attempt(tally, 'upload', final, `copié depuis ${source}`, () => this.#copy(source, final));
        } else {
          await this.#attempt(tally, 'rename', source, `déplacé vers ${final}`, () =>
            decision.replace ? this.#moveReplacing(source, final) : remote.moveTo(source, final),
          );
        }
        itemDone();
      }
    });
    // Moves the grouped privileged replay carried out after all.
    const recovered = Math.min(remote.batchRecovered().size, tally.failed);
    tally.done += recovered;
    tally.failed -= recovered;
    return tally;
  }

  async #attempt(
    tally: PasteTally,
    kind: 'upload' | 'rename',
    target: string,
    detail: string,
    work: () => Promise<void>,
  ): Promise<void> {
    try {
      await work();
    } catch (error) {
      tally.failed++;
      this.#journal.log(kind, 'remote', target, textOf(error), false, this.#remote.sessionId);
      return;
    }
    tally.done++;
    this.#journal.log(kind, 'remote', target, detail, true, this.#remote.sessionId);
  }

  /** Runs as the login user: a server-side copy is never escalated. */
  async #copy(from: string, to: string): Promise<void> {
    await this.#remote.withConnection((connectionId) => this.#remote.fs().copy(connectionId, from, to));
  }

  /**
   * The move after "Écraser": many servers refuse a plain RENAME onto an existing file, so the back end is asked to
   * replace it (atomically where the server offers it). The session's guard and privileged retry still apply.
   */
  async #moveReplacing(from: string, to: string): Promise<void> {
    const remote = this.#remote;
    remote.guardWritable('renommage', from);
    await remote.escalateOnDenied('rename', from, to, async () => {
      await remote.withConnection((connectionId) => remote.fs().rename(connectionId, from, to, true));
    });
  }
}

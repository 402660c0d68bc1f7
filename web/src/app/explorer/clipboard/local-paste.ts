// A paste or a drag between two folders of the local disk. A replaced file is never removed first: the back end
// copies beside it and renames the copy over it, and a move replaces a file in one rename, asked for only after
// "Écraser", so a failure leaves the existing file as it was.
import { inject } from '@angular/core';
import { call } from '../../core/commands';
import { childPath } from '../../core/child-path';
import { ActivityJournal } from '../../core/journal/activity-journal';
import { LocalFiles } from '../local/local-files';
import { LOCAL_CANCELLED, LocalWorkProgress } from '../local/local-work-progress';
import type { Clip } from './clip';
import type { ConflictMemory, ConflictSettler } from './paste-conflicts';
import { emptyTally, type PasteTally } from './paste-report';
import { textOf } from '../../core/errors';

/** Made in the clipboard's injection context. */
export class LocalPaste {
  readonly #local = inject(LocalFiles);
  readonly #journal = inject(ActivityJournal);
  readonly #progress = inject(LocalWorkProgress);

  constructor(private readonly conflicts: ConflictSettler) {}

  async run(clip: Clip, dir: string): Promise<PasteTally> {
    const tally = emptyTally(clip.entries.length);
    const memory: ConflictMemory = { decision: null };
    for (const [index, entry] of clip.entries.entries()) {
      const source = childPath(clip.fromDir, entry.name);
      const target = childPath(dir, entry.name);
      const decision = await this.conflicts.settle({
        source,
        target,
        entry,
        several: clip.entries.length > 1,
        memory,
        dir,
        local: true,
      });
      if (decision.kind === 'skip') {
        tally.skipped++;
        continue;
      }
      const final = decision.as === undefined ? target : childPath(dir, decision.as);
      const copy = clip.mode === 'copy';
      const kind = copy ? 'upload' : 'rename';
      const logged = copy ? final : source;
      try {
        if (copy) {
          const overwrite = decision.replace;
          await this.#progress.run('copy', entry.name, (progressId) =>
            call('local_copy', { from: source, to: final, overwrite, progressId }),
          );
        } else await this.#local.moveTo(source, final, decision.replace);
      } catch (error) {
        // Stopped from its progress toast: this copy left nothing, and the rest of the paste is not started.
        if (copy && error === LOCAL_CANCELLED) {
          tally.skipped += clip.entries.length - index;
          this.#journal.log(kind, 'local', logged, 'copie arrêtée', false);
          break;
        }
        tally.failed++;
        this.#journal.log(kind, 'local', logged, textOf(error), false);
        continue;
      }
      tally.done++;
      this.#journal.log(kind, 'local', logged, copy ? `copié depuis ${source}` : `déplacé vers ${final}`, true);
    }
    return tally;
  }
}

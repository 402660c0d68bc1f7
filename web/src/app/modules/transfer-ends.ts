// Which transfers of the window's first tab have just reached "done", for the modules' "transfer-done" event. What
// a tab already held when it became the first one is not news; each transfer is announced at most once per page.
import type { FirstTabTransfers, FollowedTransfer } from '../sessions/first-tab-transfers';

export interface TransferDone {
  readonly name: string;
  readonly direction: string;
  readonly remotePath: string;
  readonly localPath: string;
  readonly size: number;
}

function payloadOf(transfer: FollowedTransfer): TransferDone {
  // A transfer too small or too quick for a progress event never learns its total: its bytes are the size.
  const size = transfer.total > 0 ? transfer.total : transfer.transferred;
  const { name, direction, remotePath, localPath } = transfer;
  return { name, direction, remotePath, localPath, size };
}

export class TransferEnds {
  readonly #announced = new Set<string>();
  #session: string | null = null;

  /** The transfers done since the last look, oldest first. */
  next(look: FirstTabTransfers): TransferDone[] {
    if (look.session === null || look.transfers === null) {
      this.#session = null;
      return [];
    }
    const news = look.session === this.#session;
    this.#session = look.session;
    const done: TransferDone[] = [];
    for (const transfer of [...look.transfers].reverse()) {
      if (transfer.status !== 'done' || this.#announced.has(transfer.id)) continue;
      this.#announced.add(transfer.id);
      if (news) done.push(payloadOf(transfer));
    }
    return done;
  }
}

// The folders the explorer sent the shell to, until the shell reports reaching them. The shell reports its folder
// after each command, so under load a report of an older cd can arrive once the explorer has moved on; following it
// would take the explorer back.

/** Beyond this many unanswered cds (a cd that failed reports nothing new), the oldest are forgotten. */
const KEPT = 16;

export class CdEchoes {
  #awaited: string[] = [];

  /** A cd to `path` went to the shell. */
  sent(path: string): void {
    this.#awaited.push(path);
    if (this.#awaited.length > KEPT) this.#awaited.splice(0, this.#awaited.length - KEPT);
  }

  /** The cd to `path` never reached the shell. */
  unsent(path: string): void {
    const at = this.#awaited.lastIndexOf(path);
    if (at >= 0) this.#awaited.splice(at, 1);
  }

  /**
   * Whether the shell's report of `folder` (after one of `previous`) answers one of our cds: then it is no move of
   * the user's. A move to anywhere else is the user's own cd, after which none of ours is still to be answered; the
   * same folder reported again (a prompt drawn anew, or a cd of ours that failed) changes nothing.
   */
  echoes(folder: string, previous: string | null): boolean {
    const at = this.#awaited.indexOf(folder);
    if (at < 0) {
      if (folder !== previous) this.#awaited = [];
      return false;
    }
    this.#awaited.splice(0, at + 1);
    return true;
  }

  clear(): void {
    this.#awaited = [];
  }
}

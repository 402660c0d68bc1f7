// Events of long work that come before the answer naming their id. A command that starts long work answers its id,
// and the events carrying that id reach the page by another path, so the first output, even the end, can come first.
// They are held while a start waits for its answer and handed over when it lands: never dropped for coming early.

/** How long an event is held for a start that has not answered yet. */
export const EARLY_HELD_MS = 120_000;
/** Events held at most; past that the oldest go, so a flood keeps its end. */
export const EARLY_HELD_MAX = 2_000;

/** One start waiting for its answer. */
export interface EarlyWait<E> {
  /** The answer named `id`: its held events, oldest first. Ends the wait. */
  claim(id: string): E[];
  /** The start failed or was given up: ends the wait. */
  cancel(): void;
}

export class EarlyEvents<E> {
  #held: { id: string; at: number; event: E }[] = [];
  #waiting = 0;

  /** Starts holding events of ids not yet known, until the returned wait is claimed or cancelled. */
  wait(): EarlyWait<E> {
    this.#waiting++;
    let open = true;
    const end = () => {
      if (!open) return;
      open = false;
      if (--this.#waiting === 0) this.#held = [];
    };
    return {
      claim: (id) => {
        this.#prune();
        const mine = this.#held.filter((held) => held.id === id);
        this.#held = this.#held.filter((held) => held.id !== id);
        end();
        return mine.map((held) => held.event);
      },
      cancel: end,
    };
  }

  /** An event whose id is not known (yet): held while a start waits, else it belongs to someone else. */
  hold(id: string, event: E): void {
    if (this.#waiting === 0) return;
    this.#prune();
    this.#held.push({ id, at: Date.now(), event });
    if (this.#held.length > EARLY_HELD_MAX) this.#held.shift();
  }

  #prune(): void {
    const oldest = Date.now() - EARLY_HELD_MS;
    if (this.#held.length > 0 && this.#held[0].at < oldest) this.#held = this.#held.filter((held) => held.at >= oldest);
  }
}

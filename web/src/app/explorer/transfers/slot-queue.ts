// Bodies waiting for one of a limited number of slots, started in the order they came. The number of slots is asked
// each time the queue looks for work, so a changed setting applies to the next start without stopping anything.

export type SlotBody = () => Promise<boolean>;

interface Waiting {
  readonly id: string;
  readonly body: SlotBody;
  readonly resolve: (ok: boolean) => void;
}

export class SlotQueue {
  #waiting: Waiting[] = [];
  #running = 0;

  constructor(
    private readonly slots: () => number,
    /** Called as an item leaves the waiting list, just before its body runs. */
    private readonly onStart: (id: string) => void = () => {},
  ) {}

  get running(): number {
    return this.#running;
  }

  /** Resolves with the body's result once it has run; false when it failed or was dropped while waiting. */
  add(id: string, body: SlotBody): Promise<boolean> {
    return new Promise<boolean>((resolve) => {
      this.#waiting.push({ id, body, resolve });
      this.#lookForWork();
    });
  }

  isWaiting(id: string): boolean {
    return this.#waiting.some((item) => item.id === id);
  }

  /** Takes a waiting item out (its promise gives false); false when it was not waiting. */
  drop(id: string): boolean {
    const index = this.#waiting.findIndex((item) => item.id === id);
    if (index < 0) return false;
    const [item] = this.#waiting.splice(index, 1);
    item.resolve(false);
    return true;
  }

  #lookForWork(): void {
    while (this.#running < this.slots() && this.#waiting.length > 0) {
      const item = this.#waiting.shift()!;
      this.#running++;
      this.onStart(item.id);
      void this.#run(item);
    }
  }

  async #run(item: Waiting): Promise<void> {
    let ok = false;
    try {
      ok = await item.body();
    } catch {
      ok = false;
    }
    this.#running--;
    item.resolve(ok);
    this.#lookForWork();
  }
}

// Frames that come only when a test says so.
import type { AnimationFrames } from './animation-frames';

export class ManualFrames implements AnimationFrames {
  readonly #waiting = new Map<number, () => void>();
  #last = 0;

  get pending(): number {
    return this.#waiting.size;
  }

  request(run: () => void): number {
    this.#waiting.set(++this.#last, run);
    return this.#last;
  }

  cancel(handle: number): void {
    this.#waiting.delete(handle);
  }

  /** Runs the work waiting for the next frame; work it asks for waits for the frame after. */
  next(): void {
    const due = [...this.#waiting.values()];
    this.#waiting.clear();
    for (const run of due) run();
  }
}

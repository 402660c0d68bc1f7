// The page's half of a terminal's flow control: output counts once the emulator has parsed it, and the count goes
// back to the server in batches (at once from 131,072 bytes, else 50 ms after the first unacknowledged byte). Each
// shell start is a generation: what an older shell's output or answers bring is dropped.

export const ACK_AT_BYTES = 131_072;
export const ACK_AFTER_MS = 50;

export interface AckTimers {
  set(run: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

export const windowTimers: AckTimers = {
  set: (run, ms) => setTimeout(run, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export class AckBatcher {
  #generation = 0;
  #terminalId: string | null = null;
  #unacked = 0;
  #timer: unknown = null;

  constructor(
    private readonly send: (terminalId: string, bytes: number) => void,
    private readonly timers: AckTimers = windowTimers,
  ) {}

  get generation(): number {
    return this.#generation;
  }

  get unacked(): number {
    return this.#unacked;
  }

  /** A new shell starts: nothing of the previous one is owed any more. Answers the new generation. */
  restart(): number {
    this.#stopTimer();
    this.#unacked = 0;
    this.#terminalId = null;
    return ++this.#generation;
  }

  /** `shell_open` answered for `generation`: what was parsed before the id was known goes at once. */
  opened(generation: number, terminalId: string): void {
    if (generation !== this.#generation) return;
    this.#terminalId = terminalId;
    this.flush();
  }

  /** The emulator parsed `bytes` of output of `generation`. */
  acknowledge(generation: number, bytes: number): void {
    if (generation !== this.#generation || bytes <= 0) return;
    this.#unacked += bytes;
    if (this.#unacked >= ACK_AT_BYTES) this.flush();
    else if (this.#timer === null) this.#timer = this.timers.set(() => this.flush(), ACK_AFTER_MS);
  }

  flush(): void {
    this.#stopTimer();
    if (this.#terminalId === null || this.#unacked === 0) return;
    const bytes = this.#unacked;
    this.#unacked = 0;
    this.send(this.#terminalId, bytes);
  }

  /** The pane goes: no timer outlives it. */
  dispose(): void {
    this.#stopTimer();
    this.#terminalId = null;
  }

  #stopTimer(): void {
    if (this.#timer === null) return;
    this.timers.clear(this.#timer);
    this.#timer = null;
  }
}

// The hidden line that fetches a long text from the page: the shell turns echo off, prints a "go" marker holding
// this carrier's random token and reads one line; the page holds the shell's output back meanwhile so nothing of it
// shows, answers the marker with the payload, and lets the output go at the next prompt. Only a marker with the
// right token is answered: a file or a banner that prints a "go" of its own gets nothing typed into the tty.
import type { AckTimers } from './ack-batcher';
import { goMarker } from './shell-texts';

export const CARRIER_GIVE_UP_MS = 8000;
export const HOLD_MS = 3000;
export const HOLD_AFTER_GO_MS = 1500;

const PROMPT_MARKER = '\u001b]133;A\u0007';

export interface CarrierIo {
  /** The carrier line for a token, built where the cursor is known. */
  line(token: string): string;
  /** `shell_write`; a rejection ends the carrier. */
  send(data: string): Promise<unknown>;
  /** Held output let go, as one piece. */
  release(bytes: Uint8Array): void;
  /** Keys typed while the carrier ran, sent once it ended. */
  replay(keys: string): void;
}

export function randomToken(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(12));
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

function latin1(bytes: Uint8Array): string {
  let text = '';
  for (const byte of bytes) text += String.fromCharCode(byte);
  return text;
}

export class Carrier {
  #running = false;
  #token: string | null = null;
  #payload: string | null = null;
  #late: string | null = null;
  #delivered = false;

  #holding = false;
  #held: Uint8Array[] = [];
  #heldText = '';
  #goAt = -1;
  /** "go" markers found in held output, still to pass through the emulator's handler. */
  #goSeen = 0;
  #heldInput = '';

  #holdTimer: unknown = null;
  #giveUpTimer: unknown = null;

  constructor(
    private readonly io: CarrierIo,
    private readonly timers: AckTimers,
    private readonly token: () => string = randomToken,
  ) {}

  get running(): boolean {
    return this.#running;
  }

  get holding(): boolean {
    return this.#holding;
  }

  /** Sends `payload` through a new carrier; false while one runs. */
  start(payload: string): boolean {
    if (this.#running) return false;
    this.#token = this.token();
    this.#payload = payload;
    this.#late = null;
    this.#delivered = false;
    this.#running = true;
    this.#hold();
    this.#giveUpTimer = this.timers.set(() => this.#giveUp(), CARRIER_GIVE_UP_MS);
    const line = this.io.line(this.#token);
    this.io.send(line).catch(() => this.end());
    return true;
  }

  /** A piece of output: kept (true) while the hold lasts, else for the caller to write. */
  output(bytes: Uint8Array): boolean {
    if (!this.#holding) return false;
    this.#held.push(bytes);
    this.#heldText += latin1(bytes);
    if (this.#goAt < 0 && this.#token !== null) {
      const marker = goMarker(this.#token);
      const at = this.#heldText.indexOf(marker);
      if (at >= 0) {
        this.#goAt = at + marker.length;
        this.#goSeen++;
        this.#deliver();
        this.#armHold(HOLD_AFTER_GO_MS);
      }
    }
    if (this.#goAt >= 0 && this.#heldText.indexOf(PROMPT_MARKER, this.#goAt) >= 0) this.#releaseHold();
    return true;
  }

  /** Keys typed by the user: kept (true) while the carrier runs, so they do not land in its `read`. */
  input(keys: string): boolean {
    if (!this.#running) return false;
    this.#heldInput += keys;
    return true;
  }

  /** The emulator parsed an OSC 6973 sequence (its data after the code). */
  marker(data: string): void {
    if (this.#token === null || data !== `go;${this.#token}`) return;
    if (this.#goSeen > 0) {
      this.#goSeen--;
      return;
    }
    // The hold had run out before the marker came: answer it from here.
    const text = this.#payload ?? this.#late;
    if (text === null) return;
    this.#payload = null;
    this.#late = null;
    if (!this.#running) {
      this.#running = true;
      this.#giveUpTimer = this.timers.set(() => this.#giveUp(), CARRIER_GIVE_UP_MS);
    }
    this.#delivered = true;
    this.io.send(`${text}\n`).catch(() => this.end());
  }

  /** A prompt marker reached the emulator: the carrier is done once its payload went; a late one is dropped. */
  prompt(): void {
    if (this.#running) {
      if (this.#delivered) this.end();
      return;
    }
    this.#forgetLate();
  }

  /** Ends the carrier: held output goes out, typed keys are replayed. */
  end(): void {
    this.#releaseHold();
    this.#clearGiveUp();
    const wasRunning = this.#running;
    this.#running = false;
    this.#payload = null;
    // Only a late payload keeps the token alive: its "go" may still come.
    if (this.#late === null) this.#forgetToken();
    const keys = this.#heldInput;
    this.#heldInput = '';
    if (wasRunning && keys !== '') this.io.replay(keys);
  }

  /** A new shell, or the pane goes: nothing of this carrier survives, held output of the old shell included. */
  reset(): void {
    this.#clearHoldTimer();
    this.#clearGiveUp();
    this.#running = false;
    this.#holding = false;
    this.#held = [];
    this.#heldText = '';
    this.#goAt = -1;
    this.#goSeen = 0;
    this.#heldInput = '';
    this.#payload = null;
    this.#forgetLate();
  }

  #forgetLate(): void {
    this.#late = null;
    if (!this.#running) this.#forgetToken();
  }

  #forgetToken(): void {
    this.#token = null;
    this.#goSeen = 0;
  }

  #deliver(): void {
    const text = this.#payload ?? this.#late;
    this.#payload = null;
    this.#late = null;
    this.#delivered = true;
    if (text !== null) this.io.send(`${text}\n`).catch(() => this.end());
  }

  #giveUp(): void {
    this.#giveUpTimer = null;
    if (!this.#delivered && this.#payload !== null) this.#late = this.#payload;
    this.end();
  }

  #hold(): void {
    this.#releaseHold();
    this.#holding = true;
    this.#armHold(HOLD_MS);
  }

  #armHold(ms: number): void {
    this.#clearHoldTimer();
    this.#holdTimer = this.timers.set(() => this.#releaseHold(), ms);
  }

  #releaseHold(): void {
    this.#clearHoldTimer();
    this.#holding = false;
    this.#goAt = -1;
    this.#heldText = '';
    const pieces = this.#held;
    this.#held = [];
    if (pieces.length === 0) return;
    const total = pieces.reduce((sum, piece) => sum + piece.length, 0);
    const joined = new Uint8Array(total);
    let at = 0;
    for (const piece of pieces) {
      joined.set(piece, at);
      at += piece.length;
    }
    this.io.release(joined);
  }

  #clearHoldTimer(): void {
    if (this.#holdTimer === null) return;
    this.timers.clear(this.#holdTimer);
    this.#holdTimer = null;
  }

  #clearGiveUp(): void {
    if (this.#giveUpTimer === null) return;
    this.timers.clear(this.#giveUpTimer);
    this.#giveUpTimer = null;
  }
}

// The terminal commands as the pane uses them: a shell opened with a byte channel for its output, and the calls on
// it. Failures of writes, resizes, acknowledgements and closes are left out on purpose: the shell's own end (its
// "term:closed") is what the pane shows.
import { Injectable } from '@angular/core';
import { Channel } from '../../core/bridge';
import { call } from '../../core/commands';
import { EarlyEvents } from '../../core/early-events';
import { listenWhileAlive } from '../../core/owned-listen';

interface StreamClosed {
  id?: string;
}

@Injectable({ providedIn: 'root' })
export class TerminalShell {
  /** Each open shell's end, told once. */
  readonly #ends = new Map<string, () => void>();
  /** Ends that came before `shell_open` answered their id: a shell that exits at once. */
  readonly #early = new EarlyEvents<true>();

  constructor() {
    listenWhileAlive<StreamClosed>('term:closed', ({ payload }) => {
      const id = payload?.id;
      if (id === undefined) return;
      const ended = this.#ends.get(id);
      this.#ends.delete(id);
      if (ended) ended();
      else this.#early.hold(id, true);
    });
  }

  /**
   * Opens a shell; `onBytes` gets each piece of its output, in order, and `onEnded` its end ("term:closed"), also
   * one that came before the answer, in which case it is called before the promise settles. The promise holds the
   * terminal id.
   */
  async open(
    connectionId: string,
    cols: number,
    rows: number,
    onBytes: (bytes: Uint8Array) => void,
    onEnded: () => void,
  ): Promise<string> {
    const output = new Channel<Uint8Array>((bytes) => {
      if (bytes instanceof Uint8Array) onBytes(bytes);
    });
    const waiting = this.#early.wait();
    let terminalId: string;
    try {
      terminalId = await call('shell_open', { connectionId, cols, rows, output });
    } catch (error) {
      waiting.cancel();
      throw error;
    }
    if (waiting.claim(terminalId).length > 0) onEnded();
    else this.#ends.set(terminalId, onEnded);
    return terminalId;
  }

  loginShell(connectionId: string): Promise<string> {
    return call('shell_login_shell', { connectionId });
  }

  write(terminalId: string, data: string): void {
    this.send(terminalId, data).catch(() => {});
  }

  /** A write whose failure matters to the caller (a hidden line that must not count as sent). */
  send(terminalId: string, data: string): Promise<unknown> {
    return call('shell_write', { terminalId, data });
  }

  resize(terminalId: string, cols: number, rows: number): void {
    call('shell_resize', { terminalId, cols, rows }).catch(() => {});
  }

  acknowledge(terminalId: string, bytes: number): void {
    call('shell_ack', { terminalId, bytes }).catch(() => {});
  }

  close(terminalId: string): void {
    call('shell_close', { terminalId }).catch(() => {});
  }
}

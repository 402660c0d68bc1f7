// The terminal commands as the pane uses them: a shell opened with a byte channel for its output, and the calls on
// it. Failures of writes, resizes, acknowledgements and closes are left out on purpose: the shell's own end (its
// "term:closed") is what the pane shows.
import { Injectable } from '@angular/core';
import { Channel } from '../../core/bridge';
import { call } from '../../core/commands';

@Injectable({ providedIn: 'root' })
export class TerminalShell {
  /** Opens a shell; `onBytes` gets each piece of its output, in order. The promise holds the terminal id. */
  open(connectionId: string, cols: number, rows: number, onBytes: (bytes: Uint8Array) => void): Promise<string> {
    const output = new Channel<Uint8Array>((bytes) => {
      if (bytes instanceof Uint8Array) onBytes(bytes);
    });
    return call('shell_open', { connectionId, cols, rows, output });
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

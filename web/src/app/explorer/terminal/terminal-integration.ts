// What one tab knows of its shell: where it was asked to go ("Ouvrir le terminal ici"), whether it reports its
// prompts, the folder it last reported, and the command it runs. Shared by the pane and the folder actions.
import { Injectable, signal } from '@angular/core';

export interface TerminalJump {
  path: string;
  at: number;
}

export interface LastExit {
  code: number;
  ms: number;
}

@Injectable()
export class TerminalIntegration {
  readonly #jump = signal<TerminalJump | null>(null);
  readonly #integrated = signal(false);
  readonly #shellCwd = signal<string | null>(null);
  readonly #running = signal(false);
  readonly #lastExit = signal<LastExit | null>(null);
  #startedAt = 0;

  readonly jump = this.#jump.asReadonly();
  readonly integrated = this.#integrated.asReadonly();
  readonly shellCwd = this.#shellCwd.asReadonly();
  readonly running = this.#running.asReadonly();
  readonly lastExit = this.#lastExit.asReadonly();

  /** The clock command times are read from (replaced in tests). */
  now: () => number = () => Date.now();

  /** Asks the tab's shell to go to `path`; each request counts, the same folder twice included. */
  goTo(path: string): void {
    this.#jump.set({ path, at: this.now() });
  }

  resetIntegration(): void {
    this.#integrated.set(false);
    this.#shellCwd.set(null);
    this.#running.set(false);
    this.#lastExit.set(null);
  }

  notePrompt(): void {
    this.#integrated.set(true);
    this.#running.set(false);
  }

  noteCwd(path: string): void {
    this.#shellCwd.set(path);
  }

  noteCommandStart(at: number = this.now()): void {
    this.#startedAt = at;
    this.#running.set(true);
  }

  /** False when nothing was running (the first prompt of a shell). */
  noteCommandEnd(code: number | null): boolean {
    if (!this.#running()) return false;
    this.#running.set(false);
    this.#lastExit.set({ code: code ?? 0, ms: this.now() - this.#startedAt });
    return true;
  }
}

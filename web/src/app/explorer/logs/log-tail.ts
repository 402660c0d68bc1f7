// A tab's live tail: the server follows one file by name ("tail -F") and its output arrives as base64 chunks, which
// are decoded as one UTF-8 stream and split into lines; only the most recent lines are kept.
import { DestroyRef, Injectable, inject, signal } from '@angular/core';
import { call } from '../../core/commands';
import { EarlyEvents, type EarlyWait } from '../../core/early-events';
import { I18nService } from '../../core/i18n/i18n.service';
import { SessionJournal } from '../../core/journal/activity-journal';
import { listenWhileAlive } from '../../core/owned-listen';
import type { LogFollow } from '../../sessions/log-follow';
import { RemoteSession } from '../../sessions/remote-session';

/** Lines asked from the end of the file when following starts. */
export const TAIL_START_LINES = 200;
/** Lines kept (and shown). */
export const TAIL_KEPT_LINES = 2000;

export interface TailLine {
  /** Numbered as they arrive, never reset: rows keep their identity across filters and trims. */
  readonly seq: number;
  readonly text: string;
}

interface StreamChunk {
  id: string;
  data: string;
}

function bytesOf(base64: string): Uint8Array {
  const binary = atob(base64);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

@Injectable()
export class LogTail implements LogFollow {
  readonly #remote = inject(RemoteSession);
  readonly #journal = inject(SessionJournal);
  readonly #i18n = inject(I18nService);

  readonly #path = signal<string | null>(null);
  readonly #lines = signal<readonly TailLine[]>([]);
  readonly #running = signal(false);
  readonly #error = signal<string | null>(null);

  readonly path = this.#path.asReadonly();
  readonly lines = this.#lines.asReadonly();
  readonly running = this.#running.asReadonly();
  readonly error = this.#error.asReadonly();

  #tailId: string | null = null;
  /** Raised by every open and close: an answer for an older one is stale. */
  #generation = 0;
  #decoder = new TextDecoder();
  #partial = '';
  #seq = 0;
  /** Events that came while an open waited for its answer, which may name one of them. */
  readonly #early = new EarlyEvents<{ kind: 'data' | 'closed'; chunk: StreamChunk }>();
  #waiting: EarlyWait<{ kind: 'data' | 'closed'; chunk: StreamChunk }> | null = null;

  constructor() {
    listenWhileAlive<StreamChunk>('tail:data', ({ payload }) => this.#heard('data', payload));
    listenWhileAlive<StreamChunk>('tail:closed', ({ payload }) => this.#heard('closed', payload));
    inject(DestroyRef).onDestroy(() => this.close());
  }

  /** Follows `path`, replacing any earlier follow. */
  async open(path: string): Promise<void> {
    this.close();
    const generation = this.#generation;
    this.#path.set(path);
    this.#lines.set([]);
    this.#error.set(null);
    this.#decoder = new TextDecoder();
    this.#partial = '';
    const connectionId = this.#remote.connectionId();
    if (connectionId === null || !this.#remote.can.shell) {
      this.#error.set(this.#i18n.t('explorer.logs.needsSsh'));
      return;
    }
    const waiting = this.#early.wait();
    this.#waiting = waiting;
    let tailId: string;
    try {
      tailId = await call('tail_open', { connectionId, path, lines: TAIL_START_LINES });
    } catch (error) {
      waiting.cancel();
      if (generation === this.#generation) this.#error.set(this.#i18n.errorText(error));
      return;
    }
    if (generation !== this.#generation) {
      // Stopped or replaced while it opened: nobody would see this one.
      waiting.cancel();
      call('tail_close', { tailId }).catch(() => {});
      return;
    }
    this.#waiting = null;
    const early = waiting.claim(tailId);
    this.#tailId = tailId;
    this.#running.set(true);
    this.#journal.log('connect', 'remote', path, this.#i18n.t('explorer.logs.journal'));
    for (const { kind, chunk } of early) this.#heard(kind, chunk);
  }

  /** Stops following; the path and the lines stay. */
  close(): void {
    this.#generation++;
    this.#waiting?.cancel();
    this.#waiting = null;
    const tailId = this.#tailId;
    this.#tailId = null;
    this.#running.set(false);
    if (tailId !== null) call('tail_close', { tailId }).catch(() => {});
  }

  /** Stops and forgets everything. */
  clear(): void {
    this.close();
    this.#path.set(null);
    this.#lines.set([]);
    this.#error.set(null);
  }

  #heard(kind: 'data' | 'closed', chunk: StreamChunk): void {
    if (chunk.id !== this.#tailId) {
      // Only an open still waiting for its answer can be told this id later.
      this.#early.hold(chunk.id, { kind, chunk });
      return;
    }
    if (kind === 'closed') {
      this.#tailId = null;
      this.#running.set(false);
      return;
    }
    this.#take(this.#decoder.decode(bytesOf(chunk.data), { stream: true }));
  }

  #take(text: string): void {
    const pieces = (this.#partial + text).split('\n');
    this.#partial = pieces.pop() ?? '';
    if (pieces.length === 0) return;
    const added = pieces.map((line) => ({ seq: ++this.#seq, text: line }));
    const lines = [...this.#lines(), ...added];
    this.#lines.set(lines.length > TAIL_KEPT_LINES ? lines.slice(lines.length - TAIL_KEPT_LINES) : lines);
  }
}

// What was done in this window, newest first: connections, transfers, file changes, module and script actions,
// errors. Kept per window in local storage, written 300 ms after the last change.
import { DestroyRef, Injectable, inject, signal } from '@angular/core';
import { PageStorage } from '../storage/page-storage';
import { TAB_SESSION_ID } from '../session-scope';
import { windowScopedKey } from '../window';

export type JournalKind =
  | 'connect'
  | 'disconnect'
  | 'upload'
  | 'download'
  | 'mkdir'
  | 'rename'
  | 'remove'
  | 'edit'
  | 'cancel'
  | 'resume'
  | 'module'
  | 'script'
  | 'anchor'
  | 'favorite'
  | 'error';

export type JournalScope = 'local' | 'remote';

export interface JournalEntry {
  readonly id: number;
  /** Milliseconds since the epoch. */
  readonly at: number;
  readonly kind: JournalKind;
  readonly scope: JournalScope;
  readonly target: string;
  readonly detail: string | null;
  readonly ok: boolean;
  readonly session: string | null;
  /** Done by the program itself (the trash purge, for one). */
  readonly auto: boolean;
  readonly undone?: boolean;
}

export interface JournalSummary {
  kind: JournalKind;
  count: number;
  /** The target of the newest entry of that kind. */
  sample: string;
}

export const JOURNAL_KEY = 'velmar:journal';
export const JOURNAL_CAP = 500;
export const JOURNAL_WRITE_DELAY_MS = 300;

// Not part of what a session "did" when it is summed up before leaving.
const NOT_SUMMED: ReadonlySet<JournalKind> = new Set(['connect', 'disconnect', 'anchor', 'favorite']);

function isStoredEntry(value: unknown): value is Omit<JournalEntry, 'id'> {
  if (typeof value !== 'object' || value === null) return false;
  const entry = value as Record<string, unknown>;
  return (
    typeof entry['at'] === 'number' &&
    typeof entry['kind'] === 'string' &&
    typeof entry['scope'] === 'string' &&
    typeof entry['target'] === 'string' &&
    typeof entry['ok'] === 'boolean'
  );
}

@Injectable({ providedIn: 'root' })
export class ActivityJournal {
  readonly #storage = inject(PageStorage);
  readonly #key = windowScopedKey(JOURNAL_KEY);
  readonly #entries = signal<readonly JournalEntry[]>([]);
  #lastId = 0;
  #writeTimer: ReturnType<typeof setTimeout> | null = null;

  /** Newest first, at most 500. */
  readonly entries = this.#entries.asReadonly();

  constructor() {
    this.#entries.set(this.#load());
    // A change made just before the window closes must not wait for a timer that never fires.
    const flush = () => this.#flush();
    globalThis.addEventListener?.('pagehide', flush);
    inject(DestroyRef).onDestroy(() => {
      globalThis.removeEventListener?.('pagehide', flush);
      flush();
    });
  }

  log(
    kind: JournalKind,
    scope: JournalScope,
    target: string,
    detail: string | null = null,
    ok = true,
    session: string | null = null,
    auto = false,
  ): void {
    const entry: JournalEntry = {
      id: ++this.#lastId,
      at: Date.now(),
      kind,
      scope,
      target,
      detail,
      // An error entry is a failure whatever the caller said.
      ok: kind === 'error' ? false : ok,
      session,
      auto,
    };
    this.#change([entry, ...this.#entries()].slice(0, JOURNAL_CAP));
  }

  /** For each distinct target, marks the newest entry of that kind not yet undone. */
  markUndone(kind: JournalKind, targets: readonly string[]): void {
    const marked = new Set<number>();
    for (const target of new Set(targets)) {
      const found = this.#entries().find((entry) => entry.kind === kind && entry.target === target && !entry.undone);
      if (found) marked.add(found.id);
    }
    if (marked.size === 0) return;
    this.#change(this.#entries().map((entry) => (marked.has(entry.id) ? { ...entry, undone: true } : entry)));
  }

  /** What was done from `time` on, by kind in order of first appearance (newest first). */
  since(time: number, session: string | null = null): JournalSummary[] {
    const byKind = new Map<JournalKind, JournalSummary>();
    for (const entry of this.#entries()) {
      if (entry.at < time || !entry.ok || entry.auto || entry.undone || NOT_SUMMED.has(entry.kind)) continue;
      if (session !== null && entry.session !== session) continue;
      const summary = byKind.get(entry.kind);
      if (summary) summary.count++;
      else byKind.set(entry.kind, { kind: entry.kind, count: 1, sample: entry.target });
    }
    return [...byKind.values()];
  }

  clear(): void {
    this.#change([]);
  }

  /** One tab-separated line per entry, newest first. */
  asText(): string {
    return this.#entries()
      .map((entry) =>
        [
          new Date(entry.at).toISOString(),
          entry.kind,
          entry.scope,
          entry.ok ? 'ok' : 'échec',
          entry.detail ? `${entry.target} · ${entry.detail}` : entry.target,
        ].join('\t'),
      )
      .join('\n');
  }

  #load(): JournalEntry[] {
    const stored = this.#storage.read(this.#key);
    if (stored === null) return [];
    let list: unknown;
    try {
      list = JSON.parse(stored);
    } catch {
      return [];
    }
    if (!Array.isArray(list)) return [];
    return list
      .filter(isStoredEntry)
      .slice(0, JOURNAL_CAP)
      .map((entry) => ({
        ...entry,
        id: ++this.#lastId,
        detail: typeof entry.detail === 'string' ? entry.detail : null,
        session: typeof entry.session === 'string' ? entry.session : null,
        auto: entry.auto === true,
      }));
  }

  #change(next: readonly JournalEntry[]): void {
    this.#entries.set(next);
    if (this.#writeTimer !== null) clearTimeout(this.#writeTimer);
    this.#writeTimer = setTimeout(() => this.#flush(), JOURNAL_WRITE_DELAY_MS);
  }

  #flush(): void {
    if (this.#writeTimer === null) return;
    clearTimeout(this.#writeTimer);
    this.#writeTimer = null;
    this.#storage.write(this.#key, JSON.stringify(this.#entries()));
  }
}

/**
 * The journal as services and components use it: entries are stamped with the tab session of the injection context
 * (none at the window's root; the tab host provides its own copy of this accessor).
 */
@Injectable({ providedIn: 'root' })
export class SessionJournal {
  readonly #journal = inject(ActivityJournal);
  readonly #session = inject(TAB_SESSION_ID);

  readonly entries = this.#journal.entries;

  log(
    kind: JournalKind,
    scope: JournalScope,
    target: string,
    detail: string | null = null,
    ok = true,
    auto = false,
  ): void {
    this.#journal.log(kind, scope, target, detail, ok, this.#session, auto);
  }

  markUndone(kind: JournalKind, targets: readonly string[]): void {
    this.#journal.markUndone(kind, targets);
  }
}

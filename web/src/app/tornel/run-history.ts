// The runs made by hand, kept in local storage per server so a restart does not lose them: the list follows the
// focused tab's server, and is written a moment after it last changed.
import { DestroyRef, Injectable, computed, effect, inject, untracked } from '@angular/core';
import { windowScopedKey } from '../core/window';
import { TabSessions } from '../sessions/tab-sessions';
import { STOPPED_CODE, ScriptRuns, type Run } from './script-runs';

export const RUNS_KEY = 'velmar:tornel-runs';
export const RUNS_STORED = 20;
export const STORED_TEXT = 4096;
export const RUNS_WRITE_DELAY_MS = 400;
const PAST = 'past:';

/** The key of a connection's runs: the window's key, ":" and the connection id up to its first "#". */
export function runsKey(connectionId: string): string {
  const cut = connectionId.indexOf('#');
  return `${windowScopedKey(RUNS_KEY)}:${cut < 0 ? connectionId : connectionId.slice(0, cut)}`;
}

const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const fileName = (path: string): string => path.slice(path.lastIndexOf('/') + 1);

/** The stored runs given back to a tab: plain history, ids that match no server run, a missing end read as a stop. */
export function parseStoredRuns(text: string | null, sessionId: string): Run[] {
  if (text === null) return [];
  let list: unknown;
  try {
    list = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(list)) return [];
  return list.flatMap((value: unknown): Run[] => {
    if (typeof value !== 'object' || value === null) return [];
    const raw = value as Record<string, unknown>;
    if (typeof raw['scriptPath'] !== 'string') return [];
    const scriptPath = raw['scriptPath'];
    const id = typeof raw['id'] === 'string' ? raw['id'] : '';
    const ended = isNumber(raw['code']);
    const run: Run = {
      id: id.startsWith(PAST) ? id : PAST + id,
      sessionId,
      scriptPath,
      name: typeof raw['name'] === 'string' ? raw['name'] : fileName(scriptPath),
      startedAt: isNumber(raw['startedAt']) ? raw['startedAt'] : 0,
      text: typeof raw['text'] === 'string' ? raw['text'].slice(-STORED_TEXT) : '',
      cancelled: ended ? raw['cancelled'] === true : true,
      rehearsal: raw['rehearsal'] === true,
      code: ended ? (raw['code'] as number) : STOPPED_CODE,
    };
    if (isNumber(raw['endedAt'])) run.endedAt = raw['endedAt'];
    if (isNumber(raw['scriptMtime'])) run.scriptMtime = raw['scriptMtime'];
    if (isNumber(raw['scriptSize'])) run.scriptSize = raw['scriptSize'];
    return [run];
  });
}

/** What is written: the finished runs, newest first, each with the end of its output. */
export function storedRuns(runs: readonly Run[]): Run[] {
  return runs
    .filter((run) => run.code !== undefined)
    .slice(0, RUNS_STORED)
    .map((run) => ({ ...run, text: run.text.slice(-STORED_TEXT) }));
}

@Injectable({ providedIn: 'root' })
export class RunHistory {
  readonly #runs = inject(ScriptRuns);
  readonly #tabs = inject(TabSessions);
  #timer: ReturnType<typeof setTimeout> | null = null;
  /** The key the list was last restored from; writes go there and only there. */
  #key: string | null = null;
  /** Each tab's server key as last seen connected: a run keeps its server after its tab has disconnected. */
  readonly #keyOfTab = new Map<string, string>();

  /** The focused tab's server: its settled connection, or none. */
  readonly #focused = computed(() => {
    const tab = this.#tabs.focused();
    const remote = tab?.remote();
    const connectionId = remote?.settled() ? remote.connectionId() : null;
    return tab && connectionId ? { sessionId: tab.id, key: runsKey(connectionId) } : null;
  });

  constructor() {
    inject(DestroyRef).onDestroy(() => this.#flush());
    effect(() => {
      for (const tab of this.#tabs.sessions()) {
        const connectionId = tab.remote()?.connectionId();
        if (connectionId) this.#keyOfTab.set(tab.id, runsKey(connectionId));
      }
    });
    effect(() => {
      const focused = this.#focused();
      untracked(() => this.#follow(focused?.key ?? null, focused?.sessionId ?? ''));
    });
    effect(() => {
      this.#runs.runs();
      untracked(() => this.#schedule());
    });
  }

  #follow(key: string | null, sessionId: string): void {
    if (key === this.#key) return;
    // What changed under the old key is written there before the list becomes the new one's.
    this.#flush();
    this.#key = key;
    this.#runs.restore(key === null ? [] : parseStoredRuns(readStorage(key), sessionId));
  }

  #schedule(): void {
    if (this.#key === null) return;
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = setTimeout(() => this.#flush(), RUNS_WRITE_DELAY_MS);
  }

  #flush(): void {
    if (this.#timer === null) return;
    clearTimeout(this.#timer);
    this.#timer = null;
    if (this.#key === null) return;
    const key = this.#key;
    const runs = this.#runs.runs().filter((run) => this.#keyOfTab.get(run.sessionId) === key);
    try {
      localStorage.setItem(this.#key, JSON.stringify(storedRuns(runs)));
    } catch {
      // A full or refused storage only loses the history.
    }
  }
}

function readStorage(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

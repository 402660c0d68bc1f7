// The window's tabs: their order, the focus, the side-by-side pair, and their return after a reload of the page.
import { Injectable, computed, effect, signal } from '@angular/core';
import {
  FIRST_SESSION_KEY,
  TABS_KEY,
  readSession,
  readSnapshot,
  removeSession,
  sessionKeys,
  snapshotKey,
  writeSession,
} from './session-snapshot';
import { asProtocol } from './connect-request';
import { remoteFsFor } from './sftp-fs';
import { reorderTabs } from './tab-order';
import { TabSession } from './tab-session';

type Pair = readonly [string, string];

const LATER_SNAPSHOT = new RegExp(`^${FIRST_SESSION_KEY}#s(\\d+)$`);

@Injectable({ providedIn: 'root' })
export class TabSessions {
  readonly #sessions = signal<readonly TabSession[]>([]);
  readonly #focusedId = signal<string | null>(null);
  readonly #pair = signal<Pair | null>(null);
  readonly #showingPair = signal(false);
  #lastNumber = 0;

  readonly sessions = this.#sessions.asReadonly();
  readonly focusedId = this.#focusedId.asReadonly();
  readonly pair = this.#pair.asReadonly();
  readonly showingPair = this.#showingPair.asReadonly();

  readonly focused = computed(() => {
    const list = this.sessions();
    return list.find((session) => session.id === this.focusedId()) ?? list[0] ?? null;
  });
  readonly displayed = computed<TabSession[]>(() => {
    const pair = this.pair();
    if (this.showingPair() && pair) {
      const members = pair.map((id) => this.get(id));
      if (members[0] && members[1]) return [members[0], members[1]];
    }
    const focused = this.focused();
    return focused ? [focused] : [];
  });

  constructor() {
    // A pair only holds settled sessions: one that leaves dissolves it.
    effect(() => {
      const pair = this.pair();
      if (!pair) return;
      const members = pair.map((id) => this.get(id));
      // A tab still coming back from a reload is given the time to re-attach.
      if (members.every((member) => member && (member.settled() || member.pending()))) return;
      const still = members.find((member) => member?.settled());
      this.unsplit();
      if (still) this.focus(still.id);
    });
  }

  get(id: string): TabSession | undefined {
    return this.sessions().find((session) => session.id === id);
  }

  ensure(): TabSession {
    return this.sessions()[0] ?? this.create();
  }

  create(): TabSession {
    const session = new TabSession(`s${++this.#lastNumber}`);
    this.#sessions.update((list) => [...list, session]);
    this.focus(session.id);
    return session;
  }

  focus(id: string): void {
    if (!this.get(id)) return;
    this.#focusedId.set(id);
    this.#showingPair.set(this.pair()?.includes(id) === true);
    this.#persist();
  }

  canSplit(a: string, b: string): boolean {
    const first = this.get(a);
    const second = this.get(b);
    return !!first && !!second && a !== b && first.settled() && second.settled();
  }

  split(a: string, b: string): void {
    if (!this.canSplit(a, b)) return;
    this.#pair.set([a, b]);
    this.#showingPair.set(true);
    const focused = this.focusedId();
    if (focused !== a && focused !== b) this.#focusedId.set(b);
    this.#persist();
  }

  unsplit(): void {
    this.#pair.set(null);
    this.#showingPair.set(false);
    this.#persist();
  }

  reorder(id: string, index: number): void {
    const next = reorderTabs(
      this.sessions().map((session) => session.id),
      this.pair(),
      id,
      index,
    );
    if (!next) return;
    const byId = new Map(this.sessions().map((session) => [session.id, session]));
    this.#sessions.set(next.map((known) => byId.get(known)!));
  }

  close(id: string): void {
    const list = this.sessions();
    const index = list.findIndex((session) => session.id === id);
    if (index < 0 || list.length < 2) return;
    const pair = this.pair();
    const partner = pair?.includes(id) ? pair.find((member) => member !== id) : undefined;
    if (pair?.includes(id)) {
      this.#pair.set(null);
      this.#showingPair.set(false);
    }
    const rest = list.filter((session) => session.id !== id);
    this.#sessions.set(rest);
    if (this.focusedId() === id) this.focus(partner ?? rest[rest.length - 1].id);
    else this.#persist();
  }

  /**
   * Brings the tabs back after a reload: "s1", then one tab per consecutive snapshot "s2", "s3", …; snapshots past
   * the first gap are removed, since a tab created later under that number would re-attach to them, and their
   * connections are closed: no tab will ever show them again.
   */
  restore(): void {
    this.ensure();
    while (readSession(snapshotKey(`s${this.#lastNumber + 1}`)) !== null) this.create();
    for (const key of sessionKeys()) {
      const match = LATER_SNAPSHOT.exec(key);
      if (!match || Number(match[1]) <= this.#lastNumber) continue;
      const orphan = readSnapshot(`s${match[1]}`);
      removeSession(key);
      if (orphan)
        void remoteFsFor(asProtocol(orphan.protocol))
          .disconnect(orphan.id)
          .catch(() => {});
    }

    const first = this.sessions()[0];
    let stored: { focused?: unknown; pair?: unknown; showingPair?: unknown } | null = null;
    try {
      stored = JSON.parse(readSession(TABS_KEY) ?? 'null');
    } catch {
      stored = null;
    }
    const pair = stored?.pair;
    if (
      Array.isArray(pair) &&
      pair.length === 2 &&
      pair.every((id) => typeof id === 'string' && this.get(id)) &&
      pair[0] !== pair[1]
    ) {
      this.#pair.set([pair[0], pair[1]]);
      this.#showingPair.set(stored?.showingPair === true);
    }
    const focused = stored?.focused;
    if (typeof focused === 'string' && this.get(focused)) {
      this.#focusedId.set(focused);
      this.#persist();
    } else this.focus(first.id);
  }

  #persist(): void {
    writeSession(
      TABS_KEY,
      JSON.stringify({ focused: this.focusedId(), pair: this.pair(), showingPair: this.showingPair() }),
    );
  }
}

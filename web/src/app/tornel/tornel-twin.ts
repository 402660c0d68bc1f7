// Comparing the page's scripts with the same scripts on another open SFTP server: one sha256 on each side per script,
// one script after the other; a script that differs opens beside the other server's file in the Editor.
import { Injectable, computed, effect, inject, signal, untracked } from '@angular/core';
import { PREVIEW_OPENER } from '../sessions/preview-opener';
import { ProfileStore } from '../sessions/profile-store';
import { TabBarModel } from '../sessions/tab-bar-model';
import { TabSessions } from '../sessions/tab-sessions';
import { TornelDockLayout } from '../workbench/dock/dock-service';
import { DEFAULT_SCRIPTS_ROOT, expandTilde } from './crontab-model';
import type { Script } from './script-list';
import { TornelPageState } from './tornel-page-state';
import type { WatchedSession } from './tornel-watch';

export type TwinVerdict = 'same' | 'differs' | 'absent';

export interface TwinState {
  verdict: TwinVerdict;
  /** The script's path on the other server. */
  otherPath: string;
}

/** The other server's path of a script: the same folder under its root ("." for the root itself). */
export const twinPathOf = (otherRoot: string, script: Script): string =>
  `${otherRoot.replace(/\/+$/, '')}/${script.folder}/${script.name}`;

/** Absent without the other digest, same when both are equal, differs otherwise (no local digest too). */
export function verdictOf(local: string | null, other: string | null): TwinVerdict {
  if (other === null) return 'absent';
  return local === other ? 'same' : 'differs';
}

@Injectable()
export class TornelTwin {
  readonly #state = inject(TornelPageState);
  readonly #tabs = inject(TabSessions);
  readonly #titles = inject(TabBarModel);
  readonly #profiles = inject(ProfileStore);
  readonly #dock = inject(TornelDockLayout);
  #run = 0;
  /** The page's session when the comparison began. */
  #from: string | null = null;

  /** The session compared with, and what each script path gave. */
  readonly twin = signal<WatchedSession | null>(null);
  readonly twinState = signal<ReadonlyMap<string, TwinState>>(new Map());
  readonly twinBusy = signal(false);

  /** The other settled SFTP tabs the page can compare with. */
  readonly candidates = computed<WatchedSession[]>(() => {
    const own = this.#state.session();
    if (!own || !this.#state.canExecute()) return [];
    return this.#tabs.sessions().flatMap((tab) => {
      const remote = tab.remote();
      if (tab.id === own.id || !remote || !remote.settled() || !remote.can.cron || remote.connectionId() === null)
        return [];
      return [{ id: tab.id, remote }];
    });
  });

  constructor() {
    // Another page session, or the other tab gone or unsettled, ends the comparison.
    effect(() => {
      const own = this.#state.session()?.id ?? null;
      const twin = this.twin();
      const still = twin !== null && this.candidates().some((each) => each.id === twin.id);
      if (twin !== null && (!still || own !== this.#from)) untracked(() => this.clearTwin());
    });
  }

  /** The other tab's title, as its tab shows it. */
  titleOf(session: WatchedSession): string {
    const tab = this.#tabs.get(session.id);
    return tab ? this.#titles.displayTitleOf(tab) : session.remote.host();
  }

  async compareTwin(other: WatchedSession): Promise<void> {
    const own = this.#state.session();
    if (!own || this.twinBusy()) return;
    const run = ++this.#run;
    this.#from = own.id;
    this.twin.set(other);
    this.twinState.set(new Map());
    this.twinBusy.set(true);
    try {
      const otherRoot = await this.#rootOf(other);
      for (const script of this.#state.scripts()) {
        if (run !== this.#run) return;
        const otherPath = twinPathOf(otherRoot, script);
        const [local, theirs] = await Promise.all([
          this.#digest(own, script.path),
          otherRoot === '' ? null : this.#digest(other, otherPath),
        ]);
        if (run !== this.#run) return;
        const verdict = verdictOf(local, theirs);
        this.twinState.update((states) => new Map(states).set(script.path, { verdict, otherPath }));
      }
    } finally {
      if (run === this.#run) this.twinBusy.set(false);
    }
  }

  clearTwin(): void {
    this.#run++;
    this.twin.set(null);
    this.twinState.set(new Map());
    this.twinBusy.set(false);
  }

  /** Opens the script in the Editor beside the other server's file. */
  showDrift(script: string): void {
    const twin = this.twin();
    const state = this.twinState().get(script);
    const own = this.#state.session();
    const opener = own ? this.#tabs.get(own.id)?.service(PREVIEW_OPENER) : null;
    if (!twin || !state || !opener) return;
    opener.compareWith(script, script.slice(script.lastIndexOf('/') + 1), { session: twin.id, path: state.otherPath });
    this.#dock.openPanel('tornelEditor');
  }

  /** The other server's scripts root; empty when its home folder cannot be read. */
  async #rootOf(session: WatchedSession): Promise<string> {
    const path = this.#profiles.find(session.remote.profileId())?.scriptsPath?.trim() || DEFAULT_SCRIPTS_ROOT;
    if (!path.startsWith('~')) return path;
    const home = await session.remote
      .fs()
      .homeDir(session.remote.connectionId()!)
      .catch(() => '');
    return expandTilde(path, home);
  }

  async #digest(session: WatchedSession, path: string): Promise<string | null> {
    const connectionId = session.remote.connectionId();
    if (connectionId === null) return null;
    return session.remote
      .fs()
      .sha256(connectionId, path)
      .catch(() => null);
  }
}

// What the tab bar shows (titles, badges, pairs) and the tab commands it offers.
import { Injectable, computed, inject } from '@angular/core';
import { I18nService } from '../core/i18n/i18n.service';
import type { MenuItem } from '../core/context-menu/menu-item';
import { ConnectFlow, requestFromProfile } from './connect-flow';
import { LeaveConfirmation } from './leave-confirmation';
import { ProfileStore } from './profile-store';
import { numberedTitles, toneOf } from './tab-order';
import type { TabSession } from './tab-session';
import { TabSessions } from './tab-sessions';

export interface TabSegment {
  id: string;
  title: string;
  env: string | null;
  active: boolean;
  tone: number;
  icon: string | null;
  logo: string | null;
}

export type TabItem =
  { kind: 'single'; segment: TabSegment } | { kind: 'pair'; active: boolean; segments: [TabSegment, TabSegment] };

@Injectable({ providedIn: 'root' })
export class TabBarModel {
  readonly #tabs = inject(TabSessions);
  readonly #profiles = inject(ProfileStore);
  readonly #flow = inject(ConnectFlow);
  readonly #leave = inject(LeaveConfirmation);
  readonly #i18n = inject(I18nService);

  /** The closing of the window's last tab; the page that owns the window sets it. */
  closeWindow: () => void = () => {};

  readonly #titles = computed(() =>
    numberedTitles(this.#tabs.sessions().map((session) => ({ id: session.id, title: this.baseTitleOf(session) }))),
  );

  readonly multiple = computed(() => this.#tabs.sessions().length >= 2);
  readonly lonely = computed(() => !this.multiple());

  readonly tabs = computed<TabItem[]>(() => {
    const pair = this.#tabs.pair();
    const showingPair = this.#tabs.showingPair();
    const items: TabItem[] = [];
    for (const session of this.#tabs.sessions()) {
      if (pair?.includes(session.id)) {
        if (session.id !== pair[0] && this.#tabs.get(pair[0])) continue;
        const members = pair.map((id) => this.#tabs.get(id));
        if (members[0] && members[1]) {
          items.push({
            kind: 'pair',
            active: showingPair,
            segments: [this.#segment(members[0], showingPair), this.#segment(members[1], showingPair)],
          });
          continue;
        }
      }
      items.push({ kind: 'single', segment: this.#segment(session, false) });
    }
    return items;
  });

  baseTitleOf(session: TabSession): string {
    const remote = session.remote();
    const unconnected = this.#i18n.t('misc.tabs.unconnected');
    if (!remote || remote.connectionId() === null) return unconnected;
    const profile = this.#profiles.find(remote.profileId());
    return profile?.name || remote.host() || unconnected;
  }

  displayTitleOf(session: TabSession): string {
    return this.#titles().get(session.id) ?? this.baseTitleOf(session);
  }

  /** A new tab, connected to the profile when one is named: that tab, even if the focus has moved meanwhile. */
  async openTab(profileId?: string): Promise<void> {
    const session = this.#tabs.create();
    const profile = profileId === undefined ? undefined : this.#profiles.find(profileId);
    if (!profile) return;
    const remote = await session.whenAttached;
    await this.#flow.connectSessionWithTrust(remote, requestFromProfile(profile));
  }

  activate(id: string): void {
    this.#tabs.focus(id);
  }

  split(a: string, b: string): void {
    this.#tabs.split(a, b);
  }

  unsplit(): void {
    this.#tabs.unsplit();
  }

  splitCandidatesFor(id: string): TabSession[] {
    const session = this.#tabs.get(id);
    if (!session?.settled()) return [];
    return this.#tabs.sessions().filter((other) => other.id !== id && other.settled());
  }

  /**
   * A tab's menu: one entry per tab it can be shown beside (that tab first, this one second), then closing; a
   * segment of the pair offers to separate the two instead.
   */
  menuFor(id: string): MenuItem[] {
    const close: MenuItem = { label: this.#i18n.t('shortcuts.closeTab'), action: () => void this.closeSession(id) };
    if (this.#tabs.pair()?.includes(id)) {
      return [{ label: this.#i18n.t('misc.tabs.unsplit'), action: () => this.unsplit() }, close];
    }
    const sideBySide = this.splitCandidatesFor(id).map<MenuItem>((candidate) => ({
      label: this.#i18n.t('misc.tabs.splitWith', { name: this.displayTitleOf(candidate) }),
      action: () => this.split(candidate.id, id),
    }));
    return [...sideBySide, close];
  }

  async closeSession(id: string): Promise<void> {
    const session = this.#tabs.get(id);
    if (!session) return;
    if (this.#tabs.sessions().length === 1) {
      this.closeWindow();
      return;
    }
    this.#tabs.focus(id);
    const remote = session.remote();
    if (remote && remote.connectionId() !== null) {
      if (!(await this.#leave.confirmLeave(remote))) return;
      await remote.disconnect();
    }
    this.#tabs.close(id);
  }

  next(): void {
    this.#step(1);
  }

  previous(): void {
    this.#step(-1);
  }

  #step(by: number): void {
    const list = this.#tabs.sessions();
    if (list.length < 2) return;
    const at = list.findIndex((session) => session.id === this.#tabs.focused()?.id);
    this.#tabs.focus(list[(at + by + list.length) % list.length].id);
  }

  #segment(session: TabSession, pairShowing: boolean): TabSegment {
    const remote = session.remote();
    const connected = remote !== null && remote.connectionId() !== null;
    const profile = connected ? this.#profiles.find(remote.profileId()) : undefined;
    const focused = this.#tabs.focused()?.id === session.id;
    const inPair = this.#tabs.pair()?.includes(session.id) === true;
    return {
      id: session.id,
      title: this.displayTitleOf(session),
      env: connected ? remote.environment() : null,
      active: inPair ? pairShowing && focused : focused && !this.#tabs.showingPair(),
      tone: toneOf(session.id),
      icon: profile?.icon ?? null,
      logo: profile?.logo ?? null,
    };
  }
}

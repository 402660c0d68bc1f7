// A settled SFTP tab on a fake host whose crontab, log and cron environment a test sets and reads back.
import { Injector, type Provider } from '@angular/core';
import type { RawEntry } from '../core/commands';
import { afterEach, beforeEach, expect, vi } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { TAB_SESSION_ID } from '../core/session-scope';
import { RemoteSession } from '../sessions/remote-session';
import type { Profile } from '../sessions/profile';
import { ProfileStore } from '../sessions/profile-store';
import { TabSessions } from '../sessions/tab-sessions';
import { installFakeHost, type CommandAnswer, type FakeHost } from '../../testing/fake-host';
import { waitForState } from '../../testing/wait-for-state';
import { logPathOf } from './crontab-model';
import { TornelPage } from './tornel-page';
import { TornelWatch, type WatchedSession } from './tornel-watch';

export const ID = 'ana@h:22#1';
export const ROOT = '/home/ana/scripts';
export const SCRIPT = `${ROOT}/db/backup.sh`;
export const LOG = logPathOf(ROOT, SCRIPT);
export const T0 = Date.UTC(2026, 4, 10, 12, 0, 30);

export interface Server {
  crontab: string;
  log: string;
  mtime: number;
  offset: number | null;
  writes: string[];
  listFails: boolean;
  loginPath: string | null;
  /** Runs started, which numbers their ids. */
  runs: number;
  /** Folder listings by path; a folder not in it lists as empty. */
  listing: Record<string, RawEntry[]>;
  /** The error a crontab write fails with, or null. */
  writeFails: string | null;
  /** The saved profiles; the session is opened under the first one. */
  profiles: Profile[];
  /** Commands that fail, with their error. */
  fails: Record<string, string>;
  /** The system snapshot the server gives. */
  stats: Record<string, string> | null;
  /** The modification time (seconds) every stat gives. */
  fileMtime: number;
  /** Asked first: an answer other than undefined stands for the server's. */
  answer: CommandAnswer | null;
}

export interface Setup {
  host: FakeHost;
  server: Server;
  watch: TornelWatch;
  tabId: string;
  session: WatchedSession;
}

export async function watching(
  crontab: string,
  server: Partial<Server> = {},
  providers: Provider[] = [],
): Promise<Setup> {
  const state: Server = {
    crontab,
    log: '',
    mtime: 0,
    offset: 120,
    writes: [],
    listFails: false,
    loginPath: null,
    runs: 0,
    listing: {},
    writeFails: null,
    profiles: [],
    fails: {},
    stats: null,
    fileMtime: 1_700_000_000,
    answer: null,
    ...server,
  };
  const host = installFakeHost((cmd, args) => {
    const answered = state.answer?.(cmd, args);
    if (answered !== undefined) return answered;
    if (state.fails[cmd] !== undefined) throw new Error(state.fails[cmd]);
    if (cmd === 'profiles_list') return state.profiles;
    if (cmd === 'profile_save') {
      const saved = args['profile'] as Profile;
      state.profiles = [...state.profiles.filter((p) => p.id !== saved.id), saved];
      return state.profiles;
    }
    if (cmd === 'sftp_active_connections') return [];
    if (cmd === 'sftp_connect') return ID;
    if (cmd.endsWith('_list_dir')) return state.listing[String(args['path'])] ?? [];
    if (cmd === 'sftp_home_dir') return '/home/ana';
    if (cmd === 'cron_list') {
      if (state.listFails) throw new Error('Crontab trop longue pour être lue en entier');
      return state.crontab;
    }
    if (cmd === 'cron_write') {
      if (state.writeFails !== null) throw new Error(state.writeFails);
      state.crontab = String(args['content']);
      state.writes.push(state.crontab);
      return null;
    }
    if (cmd === 'cron_status') {
      return {
        hasCommand: true,
        daemon: true,
        loginPath: state.loginPath,
        hasFlock: true,
        clock: null,
        tzOffsetMinutes: state.offset,
      };
    }
    if (cmd === 'cron_scan') return state.mtime > 0 ? `${LOG} ${state.mtime} 100\n` : '';
    if (cmd === 'cron_tail') return state.log;
    if (cmd === 'script_run') return `run-${++state.runs}`;
    if (cmd === 'sftp_system_stats') return state.stats;
    if (cmd === 'tail_open') return `tail-${state.runs}`;
    if (cmd === 'sftp_stat') return { exists: true, isDir: false, size: 42, mtime: state.fileMtime };
    return null;
  });
  TestBed.configureTestingModule({
    providers: [RemoteSession, { provide: TAB_SESSION_ID, useValue: 's1' }, ...providers],
  });
  const remote = TestBed.inject(RemoteSession);
  const profile = state.profiles[0];
  if (profile) await TestBed.inject(ProfileStore).load();
  await remote.connect({
    host: 'h',
    port: 22,
    user: 'ana',
    authMethod: 'password',
    password: 'p',
    profileId: profile?.id ?? null,
    protection: profile?.protection ?? null,
  });
  const tab = TestBed.inject(TabSessions).ensure();
  // The test module stands in for the tab host: what a test provides is the tab's own.
  tab.attach(remote, TestBed.inject(Injector));
  const watch = TestBed.inject(TornelWatch);
  TestBed.tick();
  await waitForState(() => expect(watch.state(tab.id).home).toBe('/home/ana'));
  return { host, server: state, watch, tabId: tab.id, session: { id: tab.id, remote } };
}

/** A saved profile of the fake host, with the fields Tornel reads. */
export const profileOf = (fields: Partial<Profile> = {}): Profile => ({
  id: 'ana@h:22',
  name: 'h',
  host: 'h',
  port: 22,
  user: 'ana',
  keyPath: null,
  hasSecret: false,
  ...fields,
});

export const file = (name: string, mode = 0o100755): RawEntry => ({
  name,
  is_dir: false,
  size: 10,
  mode,
  mtime: 1_700_000_000,
});
export const dir = (name: string): RawEntry => ({ name, is_dir: true, size: 0 });

/** The page over a settled tab, drawn and waited for until it shows `cards` cards. */
export async function openTornelPage(
  crontab: string,
  server: Partial<Server>,
  cards: number,
  providers: Provider[] = [],
) {
  const setup = await watching(crontab, server, providers);
  const fixture = TestBed.createComponent(TornelPage);
  fixture.autoDetectChanges();
  const root = fixture.nativeElement as HTMLElement;
  const all = (selector: string) => [...root.querySelectorAll<HTMLElement>(selector)];
  const one = (selector: string) => root.querySelector<HTMLElement>(selector);
  await waitForState(() => expect(all('[data-testid="tornel-card"]')).toHaveLength(cards));
  const card = (name: string) =>
    all('[data-testid="tornel-card"]').find((element) => element.dataset['path']?.endsWith(`/${name}`))!;
  return { ...setup, fixture, root, all, one, card };
}

export function typeInto(input: HTMLInputElement, value: string): void {
  input.value = value;
  input.dispatchEvent(new Event('input', { bubbles: true }));
}

/** Hooks of a file drawing the page. */
export function pageTestHooks(): void {
  // The document has no layout here: the console's box never gets a size, so its emulator is never made.
  beforeEach(() =>
    vi.stubGlobal(
      'ResizeObserver',
      class {
        observe(): void {}
        disconnect(): void {}
      },
    ),
  );

  afterEach(() => {
    TestBed.resetTestingModule();
    vi.unstubAllGlobals();
  });
}

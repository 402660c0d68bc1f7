// A settled SFTP tab on a fake host whose crontab, log and cron environment a test sets and reads back.
import type { Provider } from '@angular/core';
import type { RawEntry } from '../core/commands';
import { expect } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { TAB_SESSION_ID } from '../core/session-scope';
import { RemoteSession } from '../sessions/remote-session';
import { TabSessions } from '../sessions/tab-sessions';
import { installFakeHost, type FakeHost } from '../../testing/fake-host';
import { waitForState } from '../../testing/wait-for-state';
import { logPathOf } from './crontab-model';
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
    ...server,
  };
  const host = installFakeHost((cmd, args) => {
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
    if (cmd === 'sftp_stat') return { exists: true, isDir: false, size: 42, mtime: 1_700_000_000 };
    return null;
  });
  TestBed.configureTestingModule({
    providers: [RemoteSession, { provide: TAB_SESSION_ID, useValue: 's1' }, ...providers],
  });
  const remote = TestBed.inject(RemoteSession);
  await remote.connect({ host: 'h', port: 22, user: 'ana', authMethod: 'password', password: 'p' });
  const tab = TestBed.inject(TabSessions).ensure();
  tab.attach(remote);
  const watch = TestBed.inject(TornelWatch);
  TestBed.tick();
  await waitForState(() => expect(watch.state(tab.id).home).toBe('/home/ana'));
  return { host, server: state, watch, tabId: tab.id, session: { id: tab.id, remote } };
}

import { EnvironmentInjector, createEnvironmentInjector } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, onTestFinished } from 'vitest';
import { installFakeHost, type CommandAnswer, type FakeHost } from '../../testing/fake-host';
import { ActivityJournal } from '../core/journal/activity-journal';
import { TAB_SESSION_ID } from '../core/session-scope';
import { SettingsStore } from '../core/settings/settings-store';
import { ToastCenter } from '../core/toasts/toast-center';
import type { ConnectRequest } from './connect-request';
import type { TrashEntry } from './remote-fs';
import { RemoteSession } from './remote-session';
import { RemoteTrash, restoredPath, trashAgeDays } from './remote-trash';
import { TabSessions } from './tab-sessions';

const DAY = 86_400;
const now = () => Math.floor(Date.now() / 1000);

function entry(stored: string, at: number, isDir = false): TrashEntry {
  return { path: `/srv/.velmar-trash/${stored}`, name: stored.replace(/^\d+-/, ''), at, isDir, size: 3 };
}

interface Setup {
  trash: RemoteTrash;
  remote: RemoteSession;
  host: FakeHost;
}

async function setup(
  trashed: TrashEntry[],
  answer: CommandAnswer = () => null,
  request: Partial<ConnectRequest> = {},
): Promise<Setup> {
  const host = installFakeHost((cmd, args) => {
    if (cmd === 'sftp_active_connections') return [];
    if (cmd === 'sftp_connect') return 'u@h:22#1';
    if (cmd === 'ftp_connect') return 'ftp://u@h:21#1';
    if (cmd === 'sftp_trash_list') return trashed;
    if (cmd.endsWith('list_dir')) return [{ name: 'a.txt', is_dir: false, size: 1 }];
    return answer(cmd, args);
  });
  const tab = TestBed.inject(TabSessions).ensure();
  const injector = createEnvironmentInjector(
    [RemoteSession, RemoteTrash, { provide: TAB_SESSION_ID, useValue: tab.id }],
    TestBed.inject(EnvironmentInjector),
  );
  onTestFinished(() => injector.destroy());
  const remote = injector.get(RemoteSession);
  tab.attach(remote, injector);
  const trash = injector.get(RemoteTrash);
  await remote.connect({ host: 'h', port: 22, user: 'u', anchor: '/srv', ...request });
  return { trash, remote, host };
}

afterEach(() => sessionStorage.clear());

describe('trash ages and places', () => {
  it.each([
    [0, null],
    [now(), 0],
    [now() - DAY - 5, 1],
    [now() - 8 * DAY, 8],
    // A clock behind the server's: trashed "in the future" still reads as today.
    [now() + 3600, -1],
  ])('trashed at %i is %s whole days old', (at, days) => {
    expect(trashAgeDays(at, Date.now())).toBe(days);
  });

  it('puts an entry back under its former name, at the root too', () => {
    expect(restoredPath('/srv', 'a.txt')).toBe('/srv/a.txt');
    expect(restoredPath('/', 'a.txt')).toBe('/a.txt');
  });
});

describe('RemoteTrash', () => {
  it('lists newest first; an FTP session has no trash and asks nothing', async () => {
    const { trash, host } = await setup([entry('5-old', 5), entry('0-x', 0), entry('90-new', 90)]);
    expect((await trash.list('/srv')).map((found) => found.at)).toEqual([90, 5, 0]);
    expect(host.callsTo('sftp_trash_list').at(-1)!.args).toMatchObject({ dir: '/srv' });

    TestBed.resetTestingModule();
    const ftp = await setup([entry('5-old', 5)], () => null, { protocol: 'ftp' });
    expect(await ftp.trash.list('/srv')).toEqual([]);
    expect(ftp.host.callsTo('sftp_trash_list')).toEqual([]);
  });

  it.each([
    [7, ['/srv/.velmar-trash/1-eight-days']],
    [0, []],
  ])('a settled listing purges entries older than %i days, never those of unknown time', async (days, removed) => {
    TestBed.inject(SettingsStore).update({ trashDays: days });
    const old = now() - 8 * DAY;
    const { trash, host, remote } = await setup([
      entry('1-eight-days', old),
      entry('2-recent', now() - DAY),
      entry('3-unknown', 0),
    ]);
    await remote.refresh();
    TestBed.tick();
    if (days > 0) await expect.poll(() => host.callsTo('sftp_remove').length).toBe(1);
    // With 0 the trash is not even read.
    else expect(host.callsTo('sftp_trash_list')).toEqual([]);
    expect(host.callsTo('sftp_remove').map((sent) => (sent.args as { path: string }).path)).toEqual(removed);
    const auto = TestBed.inject(ActivityJournal)
      .entries()
      .filter((line) => line.auto);
    expect(auto.map((line) => line.detail)).toEqual(days > 0 ? ['1 purgés de la corbeille'] : []);
    // Purging directly answers the count; a second run finds the same listing and purges the same entry.
    expect(await trash.purge('/srv')).toBe(days > 0 ? 1 : 0);
  });

  it('restores into the shown folder, and says why when the name was taken meanwhile', async () => {
    let taken = false;
    const { trash, host } = await setup([], (cmd) => {
      if (cmd === 'sftp_rename' && taken) throw 'File already exists';
      return null;
    });
    const toasts = TestBed.inject(ToastCenter);
    const before = trash.version();
    expect(await trash.restore(entry('42-a.txt', 42), '/srv')).toBe(true);
    expect(host.callsTo('sftp_rename')[0].args).toMatchObject({ from: '/srv/.velmar-trash/42-a.txt', to: '/srv/a.txt' });
    expect(trash.version()).toBeGreaterThan(before);
    expect(toasts.toasts().at(-1)).toMatchObject({ kind: 'success', message: '« a.txt » restauré', detail: '/srv' });

    taken = true;
    expect(await trash.restore(entry('42-a.txt', 42), '/srv')).toBe(false);
    expect(toasts.toasts().at(-1)).toMatchObject({
      kind: 'error',
      message: '« a.txt » n’a pas pu être restauré',
      detail: 'Un élément du même nom a peut-être repris sa place',
    });
  });

  it('empties a folder: folders recursively, one toast with the count, failures not counted', async () => {
    const { trash, host } = await setup([entry('1-a', 1), entry('2-dir', 2, true), entry('3-stuck', 3)], (cmd, args) => {
      if (cmd === 'sftp_remove' && args['path'] === '/srv/.velmar-trash/3-stuck') throw 'Failure';
      return null;
    });
    expect(await trash.empty('/srv')).toBe(2);
    expect(host.callsTo('sftp_remove_all').map((sent) => (sent.args as { path: string }).path)).toEqual([
      '/srv/.velmar-trash/2-dir',
    ]);
    const journal = TestBed.inject(ActivityJournal).entries();
    expect(journal.filter((line) => line.detail === 'supprimé de la corbeille' && line.ok)).toHaveLength(2);
    expect(TestBed.inject(ToastCenter).toasts().at(-1)).toMatchObject({
      message: 'Corbeille vidée',
      detail: '2 éléments supprimés',
    });
  });
});

import { EnvironmentInjector, createEnvironmentInjector } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../../../testing/fake-host';
import { ActivityJournal } from '../../core/journal/activity-journal';
import { TAB_SESSION_ID } from '../../core/session-scope';
import { SettingsStore } from '../../core/settings/settings-store';
import { ToastCenter } from '../../core/toasts/toast-center';
import type { ConnectRequest } from '../../sessions/connect-request';
import { RemoteSession } from '../../sessions/remote-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { editRowShown, syncTime } from './remote-edit-bar';
import { RemoteEditTracker, type EditSessionRow } from './remote-edit-tracker';

interface Setup {
  tracker: RemoteEditTracker;
  host: FakeHost;
  destroy: () => void;
  opens: Array<(value: unknown) => void>;
}

async function setup(request: Partial<ConnectRequest> = {}, protocol = 'sftp'): Promise<Setup> {
  const opens: Array<(value: unknown) => void> = [];
  let next = 0;
  const host = installFakeHost((cmd) => {
    if (cmd === 'sftp_active_connections') return [];
    if (cmd === 'sftp_connect') return 'u@h:22#1';
    if (cmd === 'ftp_connect') return 'ftp://u@h:21#1';
    if (cmd.endsWith('list_dir')) return [];
    if (cmd === 'edit_open') return new Promise((resolve) => opens.push(() => resolve({ id: `edit-${next++}`, localPath: '/c/x' })));
    return null;
  });
  const tab = TestBed.inject(TabSessions).ensure();
  const injector = createEnvironmentInjector(
    [RemoteSession, RemoteEditTracker, { provide: TAB_SESSION_ID, useValue: tab.id }],
    TestBed.inject(EnvironmentInjector),
  );
  let destroyed = false;
  const destroy = () => {
    if (!destroyed) injector.destroy();
    destroyed = true;
  };
  onTestFinished(destroy);
  const remote = injector.get(RemoteSession);
  tab.attach(remote, injector);
  const tracker = injector.get(RemoteEditTracker);
  await remote.connect({ host: 'h', port: 22, user: 'u', anchor: '/srv', protocol, ...request } as ConnectRequest);
  await new Promise((settled) => setTimeout(settled, 0));
  return { tracker, host, destroy, opens };
}

const event = (name: string, payload: unknown) => window.__velmarEvent!(name, payload);
const settle = () => new Promise((settled) => setTimeout(settled, 0));
const row = (tracker: RemoteEditTracker, path: string) => tracker.sessions().find((each) => each.remotePath === path)!;

afterEach(() => {
  sessionStorage.clear();
  vi.useRealTimers();
});

describe('RemoteEditTracker', () => {
  it('opens a file once, even while the first open is on its way, with the trimmed editor setting', async () => {
    const { tracker, host, opens } = await setup();
    TestBed.inject(SettingsStore).update({ editorApp: '  code  ' });
    const first = tracker.start('/srv/app.conf', 'app.conf');
    void tracker.start('/srv/app.conf', 'app.conf');
    expect(host.callsTo('edit_open').map((c) => c.args)).toEqual([
      { connectionId: 'u@h:22#1', remotePath: '/srv/app.conf', opener: 'code' },
    ]);
    opens[0]!(null);
    await first;
    await tracker.start('/srv/app.conf', 'app.conf');
    expect(host.callsTo('edit_open')).toHaveLength(1);
    expect(row(tracker, '/srv/app.conf')).toMatchObject({ id: 'edit-0', status: 'editing', error: null });
    expect(TestBed.inject(ActivityJournal).entries()[0]).toMatchObject({
      kind: 'edit',
      target: '/srv/app.conf',
      detail: 'ouvert dans l’éditeur',
      ok: true,
    });
  });

  it('follows only its own sessions through the events, and logs the failures', async () => {
    const { tracker, opens } = await setup();
    TestBed.inject(SettingsStore).update({ editorApp: '' });
    const started = tracker.start('/srv/a', 'a');
    opens[0]!(null);
    await started;
    event('edit:synced', { id: 'edit-9', message: '3' });
    expect(row(tracker, '/srv/a').status).toBe('editing');
    event('edit:synced', { id: 'edit-0', message: '3' });
    expect(row(tracker, '/srv/a')).toMatchObject({ status: 'synced', error: null });
    expect(row(tracker, '/srv/a').lastSync).not.toBeNull();
    const toasts = TestBed.inject(ToastCenter);
    expect(toasts.toasts()).toEqual([]);
    // A write-back that went over the file in place says so, once, for its own session only.
    event('edit:synced', { id: 'edit-9', message: '3', notice: 'in_place', detail: 'Permission denied' });
    expect(toasts.toasts()).toEqual([]);
    event('edit:synced', { id: 'edit-0', message: '3', notice: 'in_place', detail: 'Permission denied' });
    expect(toasts.toasts()).toMatchObject([{ kind: 'info', detail: 'Permission denied', sticky: true }]);
    expect(toasts.toasts()[0]?.message).toMatch(/^« a » a été écrit directement par-dessus l’ancien/);
    event('edit:error', { id: 'edit-0', message: 'Écriture de /srv/a impossible : x' });
    expect(row(tracker, '/srv/a')).toMatchObject({ status: 'error', error: 'Écriture de /srv/a impossible : x' });
    expect(TestBed.inject(ActivityJournal).entries()[0]).toMatchObject({ kind: 'edit', ok: false });
    // A failed upload leaves the session running: starting it again opens nothing.
    await tracker.start('/srv/a', 'a');
    expect(opens).toHaveLength(1);
  });

  it.each([
    ['a read-only server', { protection: 'readonly' }, 'sftp', 'Serveur en lecture seule : édition refusée.'],
    ['an FTP tab', {}, 'ftp', 'L’édition distante exige une session SSH (SFTP).'],
  ])('refuses %s before sending anything', async (_, request, protocol, message) => {
    const { tracker, host } = await setup(request as Partial<ConnectRequest>, protocol);
    await tracker.start('/srv/a', 'a');
    expect(host.callsTo('edit_open')).toHaveLength(0);
    expect(row(tracker, '/srv/a')).toMatchObject({ id: null, status: 'error', error: message });
  });

  it('stops a session by id, and every session of the tab when the tab goes', async () => {
    const { tracker, host, opens, destroy } = await setup();
    for (const path of ['/srv/a', '/srv/b']) {
      const started = tracker.start(path, path.slice(5));
      opens.at(-1)!(null);
      await started;
    }
    await tracker.stop(row(tracker, '/srv/b'));
    expect(host.callsTo('edit_stop').map((c) => c.args)).toEqual([{ editId: 'edit-1' }]);
    expect(tracker.sessions().map((each) => each.remotePath)).toEqual(['/srv/a']);
    destroy();
    await settle();
    expect(host.callsTo('edit_stop').map((c) => c.args)).toEqual([{ editId: 'edit-1' }, { editId: 'edit-0' }]);
  });
});

describe('the edit bar', () => {
  const base: EditSessionRow = {
    id: 'edit-0',
    name: 'a',
    remotePath: '/srv/a',
    status: 'synced',
    lastSync: 0,
    error: null,
    lastActivity: 1_000,
  };
  it.each([
    ['a quiet row just before 10 s', base, 10_999, true],
    ['a quiet row at 10 s', base, 11_000, false],
    ['an error row long after', { ...base, status: 'error' as const }, 1_000_000, true],
  ])('%s', (_, candidate, now, shown) => {
    expect(editRowShown(candidate, now)).toBe(shown);
  });

  it('writes the upload time on the 24-hour clock', () => {
    expect(syncTime(new Date(2026, 0, 2, 21, 5, 9).getTime())).toBe('21:05:09');
  });
});

import { EnvironmentInjector, createEnvironmentInjector } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import { TAB_SESSION_ID } from '../core/session-scope';
import { installFakeHost, type FakeHost } from '../../testing/fake-host';
import { LeaveConfirmation } from './leave-confirmation';
import { RemoteSession } from './remote-session';
import { TabBarModel } from './tab-bar-model';
import { TabSessions } from './tab-sessions';
import { CLOSE_REQUESTED_EVENT, WindowCloseGuard } from './window-close-guard';
import { waitForState } from '../../testing/wait-for-state';

interface Setup {
  host: FakeHost;
  guard: WindowCloseGuard;
  remotes: RemoteSession[];
  asked: string[];
}

/** Tabs s1 (connected to h) and s2 (to k), s2 focused; the user answers `answers` to the leave questions in turn. */
async function setup(answers: boolean[]): Promise<Setup> {
  let connections = 0;
  const host = installFakeHost((cmd) => {
    if (cmd === 'sftp_active_connections') return [];
    if (cmd === 'sftp_connect') return ++connections === 1 ? 'u@h:22#1' : 'v@k:22#2';
    if (cmd.endsWith('list_dir')) return [];
    return null;
  });
  const tabs = TestBed.inject(TabSessions);
  const root = TestBed.inject(EnvironmentInjector);
  const remotes: RemoteSession[] = [];
  for (const [id, target] of [
    ['s1', 'h'],
    ['s2', 'k'],
  ] as const) {
    const tab = tabs.get(id) ?? tabs.create();
    const injector = createEnvironmentInjector([RemoteSession, { provide: TAB_SESSION_ID, useValue: tab.id }], root);
    // Tab scopes are not children of the test module: their timers would outlive it.
    onTestFinished(() => injector.destroy());
    const remote = injector.get(RemoteSession);
    tab.attach(remote, injector);
    await remote.connect({ host: target, port: 22, user: 'u' });
    remotes.push(remote);
  }
  tabs.focus('s2');
  const asked: string[] = [];
  vi.spyOn(TestBed.inject(LeaveConfirmation), 'confirmLeave').mockImplementation(async (remote) => {
    asked.push(remote.host());
    return answers.shift() ?? true;
  });
  const guard = TestBed.inject(WindowCloseGuard);
  guard.start();
  TestBed.tick();
  return { host, guard, remotes, asked };
}

const guardCalls = (host: FakeHost) =>
  host.callsTo('plugin:window|set_close_guard').map((call) => (call.args as { held: boolean }).held);

afterEach(() => sessionStorage.clear());

describe('WindowCloseGuard', () => {
  it('asks the focused tab first, then disconnects every tab and destroys the window', async () => {
    const { host, guard, remotes, asked } = await setup([true, true]);
    expect(await guard.close()).toBe(true);
    expect(asked).toEqual(['k', 'h']);
    expect(host.callsTo('sftp_disconnect').map((call) => call.args)).toEqual([
      { connectionId: 'v@k:22#2' },
      { connectionId: 'u@h:22#1' },
    ]);
    expect(remotes.every((remote) => remote.connectionId() === null)).toBe(true);
    const order = host.calls.map((call) => call.cmd);
    expect(order.lastIndexOf('sftp_disconnect')).toBeLessThan(order.indexOf('plugin:window|destroy'));
  });

  it('a refusal of the second tab keeps both connected and the window open', async () => {
    const { host, guard, remotes, asked } = await setup([true, false]);
    expect(await guard.close()).toBe(false);
    expect(asked).toEqual(['k', 'h']);
    expect(host.callsTo('sftp_disconnect')).toEqual([]);
    expect(host.callsTo('plugin:window|destroy')).toEqual([]);
    expect(remotes.map((remote) => remote.connectionId())).toEqual(['u@h:22#1', 'v@k:22#2']);
  });

  it('holds the close while a tab is connected and lets go once none is', async () => {
    const { host, remotes } = await setup([]);
    expect(guardCalls(host)).toEqual([true]);
    await remotes[0].disconnect();
    TestBed.tick();
    expect(guardCalls(host)).toEqual([true]);
    await remotes[1].disconnect();
    TestBed.tick();
    expect(guardCalls(host)).toEqual([true, false]);
  });

  it('answers the host’s close request, once at a time, and closing the last tab asks the host', async () => {
    const { host } = await setup([true, true]);
    window.__velmarEvent!(CLOSE_REQUESTED_EVENT, {});
    window.__velmarEvent!(CLOSE_REQUESTED_EVENT, {});
    await waitForState(() => expect(host.callsTo('plugin:window|destroy')).toHaveLength(1));
    expect(host.callsTo('sftp_disconnect')).toHaveLength(2);

    const tabs = TestBed.inject(TabSessions);
    tabs.close('s2');
    await TestBed.inject(TabBarModel).closeSession('s1');
    expect(host.callsTo('plugin:window|close')).toHaveLength(1);
  });
});

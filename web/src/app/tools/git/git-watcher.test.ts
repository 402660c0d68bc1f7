import { EnvironmentInjector, createEnvironmentInjector, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it, onTestFinished, vi } from 'vitest';
import { installFakeHost, type CommandAnswer, type FakeHost } from '../../../testing/fake-host';
import type { GitStatus } from '../../core/git-records';
import { gitStatus } from './git-test-kit';
import { ActivityJournal } from '../../core/journal/activity-journal';
import { TAB_SESSION_ID } from '../../core/session-scope';
import { ToastCenter } from '../../core/toasts/toast-center';
import { SHELL_FOLDER } from '../../sessions/git-view';
import { RemoteSession, SETTLE_DELAY_MS } from '../../sessions/remote-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { decodeGitFailure } from './git-errors';
import { GitWatcher, STATUS_DEBOUNCE_MS } from './git-watcher';

interface Setup {
  watcher: GitWatcher;
  remote: RemoteSession;
  host: FakeHost;
  injector: EnvironmentInjector;
  shell: { integrated: ReturnType<typeof signal<boolean>>; shellCwd: ReturnType<typeof signal<string | null>> };
}

/** Runs the effects, lets the page's timers run for `ms`, and the effects again. */
async function pass(ms = 0): Promise<void> {
  TestBed.tick();
  await vi.advanceTimersByTimeAsync(ms);
  TestBed.tick();
}

async function setup(answer: CommandAnswer): Promise<Setup> {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  const host = installFakeHost((cmd, args) => {
    if (cmd === 'sftp_active_connections') return [];
    if (cmd === 'sftp_connect') return 'u@h:22#1';
    if (cmd.endsWith('list_dir')) return [];
    return answer(cmd, args);
  });
  const shell = { integrated: signal(false), shellCwd: signal<string | null>(null) };
  const tab = TestBed.inject(TabSessions).ensure();
  const injector = createEnvironmentInjector(
    [
      RemoteSession,
      GitWatcher,
      { provide: TAB_SESSION_ID, useValue: tab.id },
      { provide: SHELL_FOLDER, useValue: shell },
    ],
    TestBed.inject(EnvironmentInjector),
  );
  let gone = false;
  const destroy = injector.destroy.bind(injector);
  injector.destroy = () => {
    if (!gone) destroy();
    gone = true;
  };
  onTestFinished(() => injector.destroy());
  const remote = injector.get(RemoteSession);
  tab.attach(remote, injector);
  const watcher = injector.get(GitWatcher);
  await remote.connect({ host: 'h', port: 22, user: 'u', anchor: '/srv/app' });
  await pass(SETTLE_DELAY_MS);
  return { watcher, remote, host, shell, injector };
}

const statusCalls = (host: FakeHost) => host.callsTo('sftp_git_status').map((call) => call.args);

describe('GitWatcher', () => {
  it('asks once for the last of two folders changed within the debounce, and keeps that answer', async () => {
    const { watcher, remote, host } = await setup((cmd, args) =>
      cmd === 'sftp_git_status' ? gitStatus(String(args['path'])) : null,
    );
    await pass(STATUS_DEBOUNCE_MS);
    expect(statusCalls(host)).toEqual([{ connectionId: 'u@h:22#1', path: '/srv/app', detail: false }]);
    await remote.listDir('/srv/a');
    await pass(STATUS_DEBOUNCE_MS / 2);
    await remote.listDir('/srv/b');
    await pass(STATUS_DEBOUNCE_MS - 1);
    expect(statusCalls(host)).toHaveLength(1);
    await pass(1);
    expect(statusCalls(host).slice(1)).toEqual([{ connectionId: 'u@h:22#1', path: '/srv/b', detail: false }]);
    expect(watcher.statusFor()).toBe('/srv/b');
    expect(watcher.inRepo()).toBe(true);
  });

  it('drops a late answer for a folder that is no longer the one asked', async () => {
    const answers = new Map<string, (status: GitStatus | null) => void>();
    const { watcher, remote } = await setup((cmd, args) =>
      cmd === 'sftp_git_status' ? new Promise((resolve) => answers.set(String(args['path']), resolve)) : null,
    );
    await pass(STATUS_DEBOUNCE_MS);
    await remote.listDir('/srv/other');
    await pass(STATUS_DEBOUNCE_MS);
    answers.get('/srv/other')!(gitStatus('/srv/other'));
    await pass();
    answers.get('/srv/app')!(gitStatus('/srv/app'));
    await pass();
    expect(watcher.status()?.root).toBe('/srv/other');
  });

  it('stops asking once the server says it has no git, until the session disconnects', async () => {
    const { watcher, remote, host } = await setup((cmd) => {
      if (cmd === 'sftp_git_status') throw 'VELMAR_NO_GIT';
      return null;
    });
    await pass(STATUS_DEBOUNCE_MS);
    expect(watcher.absent()).toBe(true);
    watcher.poke();
    await remote.listDir('/srv/b');
    await pass(STATUS_DEBOUNCE_MS * 3);
    expect(statusCalls(host)).toHaveLength(1);
    await remote.disconnect();
    await pass();
    expect(watcher.absent()).toBe(false);
  });

  it('writes another failure to the journal and clears the status', async () => {
    let fail = false;
    const { watcher, host } = await setup((cmd, args) => {
      if (cmd !== 'sftp_git_status') return null;
      if (fail) throw 'Délai dépassé pour Git.';
      return gitStatus(String(args['path']));
    });
    await pass(STATUS_DEBOUNCE_MS);
    expect(watcher.inRepo()).toBe(true);
    fail = true;
    watcher.poke();
    await pass(STATUS_DEBOUNCE_MS);
    expect(statusCalls(host)).toHaveLength(2);
    expect(watcher.status()).toBeNull();
    const entry = TestBed.inject(ActivityJournal).entries()[0];
    expect(entry).toMatchObject({ kind: 'error', ok: false, detail: 'Git : Délai dépassé pour Git.' });
  });

  it('follows the shell once it reports a folder, and asks for the explorer elsewhere on its own', async () => {
    const { watcher, host, shell } = await setup((cmd, args) => {
      if (cmd !== 'sftp_git_status') return null;
      return String(args['path']).startsWith('/repo') ? gitStatus('/repo') : null;
    });
    await pass(STATUS_DEBOUNCE_MS);
    expect(watcher.status()).toBeNull();
    shell.integrated.set(true);
    shell.shellCwd.set('/repo/src');
    await pass(STATUS_DEBOUNCE_MS);
    await pass(STATUS_DEBOUNCE_MS);
    expect(watcher.followsShell()).toBe(true);
    expect(watcher.status()?.root).toBe('/repo');
    expect(statusCalls(host)).toContainEqual({ connectionId: 'u@h:22#1', path: '/repo/src', detail: false });
    expect(statusCalls(host).filter((args) => (args as { path: string }).path === '/srv/app')).toHaveLength(2);
    expect(watcher.explorerOwn()).toEqual({ path: '/srv/app', status: null });
    expect(watcher.explorerStatus()).toBeNull();
    expect(watcher.repoFor('/repo/src/x.ts')?.root).toBe('/repo');
  });

  it('asks with detail while the panel is open, and closes the panel when the folder leaves the repository', async () => {
    let inRepo = true;
    const { watcher, host } = await setup((cmd, args) =>
      cmd === 'sftp_git_status' && inRepo ? gitStatus(String(args['path'])) : null,
    );
    await pass(STATUS_DEBOUNCE_MS);
    watcher.setPanelOpen(true);
    await pass(STATUS_DEBOUNCE_MS);
    expect(statusCalls(host).at(-1)).toMatchObject({ detail: true });
    inRepo = false;
    watcher.poke();
    await pass(STATUS_DEBOUNCE_MS);
    expect(watcher.panelOpen()).toBe(false);
  });

  it('runs one action at a time, toasts a refusal with git lines, and asks the status right after', async () => {
    let release: (() => void) | null = null;
    const { watcher, host } = await setup((cmd, args) => {
      if (cmd === 'sftp_git_status') return gitStatus('/srv/app');
      if (cmd === 'sftp_git_act' && (args['action'] as { kind: string }).kind === 'fetch')
        return new Promise<null>((resolve) => (release = () => resolve(null)));
      if (cmd === 'sftp_git_act') throw 'VELMAR_GIT_REJECTED@@@VELMAR-GIT@@@! [rejected] main -> main (fetch first)';
      return null;
    });
    await pass(STATUS_DEBOUNCE_MS);
    const errors = vi.spyOn(TestBed.inject(ToastCenter), 'error');
    const fetching = watcher.act({ kind: 'fetch' });
    await pass();
    expect(watcher.acting()).toBe('fetch');
    expect(await watcher.act({ kind: 'push' })).toBe(false);
    release!();
    expect(await fetching).toBe(true);
    const before = statusCalls(host).length;
    expect(await watcher.act({ kind: 'push' })).toBe(false);
    await pass();
    expect(watcher.acting()).toBeNull();
    expect(errors).toHaveBeenCalledWith('Le distant a des commits que vous n’avez pas : tirez d’abord, puis poussez.', {
      detail: '! [rejected] main -> main (fetch first)',
    });
    expect(statusCalls(host).length).toBeGreaterThan(before);
    expect(host.callsTo('sftp_git_act').map((call) => call.args)).toEqual([
      { connectionId: 'u@h:22#1', root: '/srv/app', action: { kind: 'fetch' } },
      { connectionId: 'u@h:22#1', root: '/srv/app', action: { kind: 'push' } },
    ]);
  });

  it('reads nothing without a repository, and passes the reads through with one', async () => {
    let inRepo = false;
    const { watcher, host } = await setup((cmd) => {
      if (cmd === 'sftp_git_status') return inRepo ? gitStatus('/srv/app') : null;
      if (cmd === 'sftp_git_branches') return [{ name: 'main' }];
      if (cmd === 'sftp_git_show_head') return 'committed\n';
      return null;
    });
    await pass(STATUS_DEBOUNCE_MS);
    expect(await watcher.branches()).toEqual([]);
    expect(await watcher.log(0)).toEqual({ commits: [], more: false });
    expect(await watcher.diff('a', 'work')).toBeNull();
    inRepo = true;
    await watcher.refreshNow();
    expect(await watcher.branches()).toEqual([{ name: 'main' }]);
    expect(await watcher.headContent('a.txt', '/srv/app')).toBe('committed\n');
    expect(host.callsTo('sftp_git_show_head')[0].args).toEqual({
      connectionId: 'u@h:22#1',
      root: '/srv/app',
      path: 'a.txt',
    });
  });

  it('hands the blocks each answer for the shell while it follows the shell, and nothing else', async () => {
    let branch = 'main';
    let fail = false;
    const { watcher, shell } = await setup((cmd, args) => {
      if (cmd !== 'sftp_git_status') return null;
      if (fail) throw 'Délai dépassé pour Git.';
      return String(args['path']).startsWith('/repo') ? gitStatus('/repo', [], { branch }) : null;
    });
    await pass(STATUS_DEBOUNCE_MS);
    expect(watcher.statusFor()).toBe('/srv/app');
    expect(watcher.shellStatus()).toBeNull();
    // The shell reports the explorer's own folder: asked again, now as the shell's.
    shell.integrated.set(true);
    shell.shellCwd.set('/srv/app');
    await pass(STATUS_DEBOUNCE_MS);
    expect(watcher.shellStatus()).toEqual({ branch: '', root: null, asked: '/srv/app' });
    shell.shellCwd.set('/repo/src');
    await pass(STATUS_DEBOUNCE_MS);
    const first = watcher.shellStatus();
    expect(first).toEqual({ branch: 'main', root: '/repo', asked: '/repo/src' });
    // An answer like the last is still one more status.
    watcher.poke();
    await pass(STATUS_DEBOUNCE_MS);
    expect(watcher.shellStatus()).toEqual(first);
    expect(watcher.shellStatus()).not.toBe(first);
    branch = 'dev';
    watcher.poke();
    await pass(STATUS_DEBOUNCE_MS);
    const switched = watcher.shellStatus();
    expect(switched).toMatchObject({ branch: 'dev' });
    // A failed request is no status.
    fail = true;
    watcher.poke();
    await pass(STATUS_DEBOUNCE_MS);
    expect(watcher.status()).toBeNull();
    expect(watcher.shellStatus()).toBe(switched);
    shell.integrated.set(false);
    await pass();
    expect(watcher.shellStatus()).toBeNull();
  });

  it('asks nothing once its tab is gone, even with a request pending', async () => {
    const { watcher, host, injector } = await setup((cmd, args) =>
      cmd === 'sftp_git_status' ? gitStatus(String(args['path'])) : null,
    );
    expect(statusCalls(host)).toHaveLength(0);
    injector.destroy();
    watcher.poke();
    await pass(STATUS_DEBOUNCE_MS * 2);
    expect(statusCalls(host)).toHaveLength(0);
  });
});

describe('git failure texts', () => {
  it.each([
    ['VELMAR_GIT_AUTH@@@VELMAR-GIT@@@Permission denied', 'git.errors.auth', 'Permission denied'],
    ['VELMAR_GIT_NOTHING@@@VELMAR-GIT@@@', 'git.errors.nothing', ''],
    ['VELMAR_GIT_SOMETHING@@@VELMAR-GIT@@@x', 'git.errors.failed', 'x'],
    ['Délai dépassé pour Git.', null, 'Délai dépassé pour Git.'],
    ['Chemin invalide.', null, 'Chemin invalide.'],
  ])('%s', (text, key, detail) => {
    expect(decodeGitFailure(text)).toEqual({ key, detail });
  });
});

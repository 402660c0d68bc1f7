import { Injector } from '@angular/core';
import { TestBed, type ComponentFixture } from '@angular/core/testing';
import { describe, expect, it, vi } from 'vitest';
import { installFakeHost, type CommandAnswer, type FakeHost } from '../../../testing/fake-host';
import { waitForState } from '../../../testing/wait-for-state';
import { DialogService } from '../../core/dialogs/dialog-service';
import type { GitStatus } from '../../core/git-records';
import { TAB_SESSION_ID } from '../../core/session-scope';
import { ToastCenter } from '../../core/toasts/toast-center';
import { RemoteSession } from '../../sessions/remote-session';
import { TabSession } from '../../sessions/tab-session';
import { PreviewDocs } from '../preview/preview-docs';
import { GitPanel } from './git-panel';
import { gitStatus } from './git-test-kit';
import { GitWatcher } from './git-watcher';

interface Panel {
  fixture: ComponentFixture<GitPanel>;
  element: HTMLElement;
  host: FakeHost;
  watcher: GitWatcher;
}

const STATUS = gitStatus(
  '/srv/app',
  [
    { path: 'staged.txt', code: 'M ', kind: 'modified', staged: true, unstaged: false },
    { path: 'work.txt', code: ' M', kind: 'modified' },
    { path: 'new.txt', code: '??', kind: 'untracked', unstaged: false },
  ],
  { staged: 1, modified: 1, untracked: 1 },
);

async function panelOn(answer: CommandAnswer, status: GitStatus | null = STATUS): Promise<Panel> {
  const host = installFakeHost((cmd, args) => {
    if (cmd === 'sftp_active_connections') return [];
    if (cmd === 'sftp_connect') return 'u@h:22#1';
    if (cmd.endsWith('_list_dir')) return [];
    const given = answer(cmd, args);
    if (given !== undefined) return given;
    if (cmd === 'sftp_git_status') return status;
    return null;
  });
  TestBed.configureTestingModule({
    providers: [RemoteSession, GitWatcher, PreviewDocs, { provide: TAB_SESSION_ID, useValue: 's1' }],
  });
  const remote = TestBed.inject(RemoteSession);
  await remote.connect({ host: 'h', port: 22, user: 'u', anchor: '/srv/app' });
  const tab = new TabSession('s1');
  tab.attach(remote, TestBed.inject(Injector));
  const watcher = TestBed.inject(GitWatcher);
  const fixture = TestBed.createComponent(GitPanel);
  fixture.componentRef.setInput('session', tab);
  if (status) await waitForState(() => expect(watcher.status()).not.toBeNull());
  await fixture.whenStable();
  return { fixture, element: fixture.nativeElement as HTMLElement, host, watcher };
}

const byTest = (element: HTMLElement, id: string) => [
  ...element.querySelectorAll<HTMLElement>(`[data-testid="${id}"]`),
];
const fileRow = (element: HTMLElement, path: string, side: string) =>
  element.querySelector<HTMLElement>(`[data-git-path="${path}"][data-git-side="${side}"]`)!;
const actions = (host: FakeHost) =>
  host.callsTo('sftp_git_act').map((call) => (call.args as { action: unknown }).action);

describe('GitPanel changes', () => {
  it('groups the files and stages a ticked one', async () => {
    const { element, host, fixture } = await panelOn(() => undefined);
    expect(
      [...element.querySelectorAll('[data-git-group]')].map((group) => group.getAttribute('data-git-group')),
    ).toEqual(['staged', 'modified', 'untracked']);
    const box = fileRow(element, 'work.txt', 'work').querySelector<HTMLInputElement>('input')!;
    expect(box.checked).toBe(false);
    expect(box.getAttribute('aria-label')).toBe('Ajouter work.txt au prochain commit');
    box.click();
    await waitForState(() => expect(actions(host)).toEqual([{ kind: 'stage', paths: ['work.txt'] }]));
    await fixture.whenStable();
  });

  it('gives a failed stage its box back and toasts why', async () => {
    const { element, fixture } = await panelOn((cmd) => {
      if (cmd === 'sftp_git_act') throw 'VELMAR_GIT_FAILED@@@VELMAR-GIT@@@fatal: oops';
      return undefined;
    });
    const errors = vi.spyOn(TestBed.inject(ToastCenter), 'error');
    const box = fileRow(element, 'new.txt', 'untracked').querySelector<HTMLInputElement>('input')!;
    box.click();
    await waitForState(() => expect(errors).toHaveBeenCalledWith('git a refusé.', { detail: 'fatal: oops' }));
    await fixture.whenStable();
    expect(box.checked).toBe(false);
  });

  it('toasts the refusal text itself when git never ran', async () => {
    const { element, fixture } = await panelOn((cmd) => {
      if (cmd === 'sftp_git_act') throw 'Liste de fichiers invalide.';
      return undefined;
    });
    const errors = vi.spyOn(TestBed.inject(ToastCenter), 'error');
    fileRow(element, 'new.txt', 'untracked').querySelector<HTMLInputElement>('input')!.click();
    await waitForState(() => expect(errors).toHaveBeenCalledWith('Liste de fichiers invalide.'));
    await fixture.whenStable();
    expect(errors).not.toHaveBeenCalledWith('git a refusé.', expect.anything());
  });

  it('asks before discarding, and commits the staged files with the message', async () => {
    const { element, host, fixture } = await panelOn(() => undefined);
    const confirm = vi.spyOn(TestBed.inject(DialogService), 'confirm').mockResolvedValue(true);
    fileRow(element, 'work.txt', 'work').querySelector<HTMLElement>('[data-testid="git-discard"]')!.click();
    await waitForState(() => expect(actions(host)).toEqual([{ kind: 'discard', paths: ['work.txt'] }]));
    expect(confirm.mock.calls[0][0]).toMatchObject({ title: 'Annuler les modifications de work.txt ?', danger: true });
    const commit = byTest(element, 'git-commit')[0] as HTMLButtonElement;
    expect(commit.disabled).toBe(true);
    const message = byTest(element, 'git-message')[0] as HTMLTextAreaElement;
    message.value = 'Fix the thing';
    message.dispatchEvent(new Event('input'));
    await fixture.whenStable();
    expect(commit.disabled).toBe(false);
    commit.click();
    await waitForState(() =>
      expect(actions(host).at(-1)).toEqual({ kind: 'commit', message: 'Fix the thing', amend: false }),
    );
    await waitForState(() => expect(fixture.componentInstance.message()).toBe(''));
  });

  it('opens an inline diff of a row, and says when a read fails', async () => {
    let fail = false;
    const { element, fixture, host } = await panelOn((cmd) => {
      if (cmd !== 'sftp_git_diff') return undefined;
      if (fail) throw 'Connexion perdue';
      return { text: 'diff --git a/w b/w\n@@ -1 +1 @@\n-a\n+b\n', truncated: true };
    });
    fileRow(element, 'work.txt', 'work').querySelector<HTMLElement>('.name')!.click();
    await waitForState(() => expect(byTest(element, 'git-diff')).toHaveLength(1));
    await fixture.whenStable();
    expect(host.callsTo('sftp_git_diff')[0].args).toMatchObject({ root: '/srv/app', path: 'work.txt', side: 'work' });
    expect(byTest(element, 'git-diff')[0].textContent).toContain("Diff coupé ici : la suite est dans l'aperçu.");
    fail = true;
    const errors = vi.spyOn(TestBed.inject(ToastCenter), 'error');
    fileRow(element, 'staged.txt', 'index').querySelector<HTMLElement>('.name')!.click();
    await waitForState(() => expect(errors).toHaveBeenCalledWith('Connexion perdue'));
    await fixture.whenStable();
    expect(byTest(element, 'git-diff')).toHaveLength(1);
  });
});

describe('GitPanel conflicts', () => {
  it('shows each unmerged file once among the conflicts, with nothing to tick, discard or stage as a group', async () => {
    // Unmerged entries as the back end answers them: neither staged nor unstaged.
    const codes = ['UU', 'AA', 'DD', 'AU', 'UA', 'DU', 'UD'];
    const conflicts = gitStatus(
      '/srv/app',
      codes.map((code) => ({ path: `${code}.txt`, code, kind: 'conflicted', staged: false, unstaged: false })),
      { conflicted: codes.length },
    );
    const { element } = await panelOn(() => undefined, conflicts);
    const group = element.querySelector<HTMLElement>('[data-git-group]')!;
    expect(byTest(element, 'git-file')).toHaveLength(codes.length);
    expect(group.getAttribute('data-git-group')).toBe('conflicted');
    expect(group.textContent).toContain(`En conflit · ${codes.length}`);
    expect(byTest(group, 'git-group-all')).toHaveLength(0);
    const rows = codes.map((code) => {
      const row = fileRow(element, `${code}.txt`, 'work');
      return [
        code,
        row.querySelector('.letter')?.textContent,
        row.querySelector('input')!.disabled,
        byTest(row, 'git-discard').length,
      ];
    });
    expect(rows).toEqual(codes.map((code) => [code, 'C', true, 0]));
  });
});

describe('GitPanel branches, history and empty states', () => {
  it('offers to publish a branch the server reports with an empty upstream, and pushes it', async () => {
    // The server sends an empty text, never null, for a branch that follows nothing.
    const { element, host, fixture } = await panelOn(() => undefined, gitStatus('/srv/app', [], { upstream: '' }));
    expect(byTest(element, 'git-upstream')[0].textContent?.trim()).toBe('Pas de branche de suivi');
    expect(byTest(element, 'git-push')).toHaveLength(0);
    const publish = byTest(element, 'git-publish')[0] as HTMLButtonElement;
    expect(publish.textContent?.trim()).toBe('↑ Publier');
    publish.click();
    await waitForState(() => expect(actions(host)).toEqual([{ kind: 'push' }]));
    await fixture.whenStable();
  });

  it('lists the branches and switches onto a remote one through its local branch', async () => {
    const { element, host, fixture } = await panelOn((cmd) =>
      cmd === 'sftp_git_branches'
        ? [
            { name: 'main', remote: false, current: true, upstream: '', ahead: 0, behind: 0, gone: false, date: 0 },
            {
              name: 'work',
              remote: false,
              current: false,
              upstream: 'origin/work',
              ahead: 1,
              behind: 0,
              gone: false,
              date: 0,
            },
            {
              name: 'origin/work',
              remote: true,
              current: false,
              upstream: '',
              ahead: 0,
              behind: 0,
              gone: false,
              date: 0,
            },
          ]
        : undefined,
    );
    byTest(element, 'git-view-branches')[0].click();
    await waitForState(() => expect(byTest(element, 'git-branch-row')).toHaveLength(3));
    await fixture.whenStable();
    element.querySelector<HTMLElement>('[data-git-branch="origin/work"]')!.click();
    await waitForState(() => expect(actions(host)).toEqual([{ kind: 'switch', name: 'work', remote: false }]));
  });

  it('pages the history and marks commits not pushed', async () => {
    const commit = (n: number) => ({
      hash: `${n}`.padStart(40, '0'),
      short: `c${n}`,
      subject: `commit ${n}`,
      author: 'a',
      date: 0,
      refs: '',
      local: n === 0,
    });
    const { element, host, fixture } = await panelOn((cmd, args) =>
      cmd === 'sftp_git_log'
        ? args['skip'] === 0
          ? { commits: [commit(0), commit(1)], more: true }
          : { commits: [commit(2)], more: false }
        : undefined,
    );
    byTest(element, 'git-view-log')[0].click();
    await waitForState(() => expect(byTest(element, 'git-commit-row')).toHaveLength(2));
    await fixture.whenStable();
    expect(byTest(element, 'git-commit-row')[0].textContent).toContain('pas poussé');
    byTest(element, 'git-older')[0].click();
    await waitForState(() => expect(byTest(element, 'git-commit-row')).toHaveLength(3));
    expect(host.callsTo('sftp_git_log').map((call) => (call.args as { skip: number }).skip)).toEqual([0, 2]);
  });

  it('says when the server has no git', async () => {
    const { element, fixture, watcher } = await panelOn((cmd) => {
      if (cmd === 'sftp_git_status') throw 'VELMAR_NO_GIT';
      return undefined;
    }, null);
    await waitForState(() => expect(watcher.absent()).toBe(true));
    await fixture.whenStable();
    expect(byTest(element, 'git-panel-empty')[0].textContent?.trim()).toBe("git n'est pas installé sur ce serveur.");
  });
});

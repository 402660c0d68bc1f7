import { EnvironmentInjector, createEnvironmentInjector } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it, onTestFinished } from 'vitest';
import { installFakeHost, type CommandAnswer, type FakeHost } from '../../../testing/fake-host';
import { waitForState } from '../../../testing/wait-for-state';
import { TAB_SESSION_ID } from '../../core/session-scope';
import { RemoteSession } from '../../sessions/remote-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { gitStatus } from '../git/git-test-kit';
import { GitWatcher } from '../git/git-watcher';
import { PreviewDocs } from './preview-docs';
import { PreviewPanel } from './preview-panel';

async function setup(answer: CommandAnswer): Promise<{ docs: PreviewDocs; watcher: GitWatcher; host: FakeHost }> {
  const host = installFakeHost((cmd, args) => {
    if (cmd === 'sftp_active_connections') return [];
    if (cmd === 'sftp_connect') return 'u@h:22#1';
    if (cmd.endsWith('list_dir')) return [];
    return answer(cmd, args);
  });
  const tab = TestBed.inject(TabSessions).ensure();
  const injector = createEnvironmentInjector(
    [RemoteSession, GitWatcher, PreviewDocs, { provide: TAB_SESSION_ID, useValue: tab.id }],
    TestBed.inject(EnvironmentInjector),
  );
  onTestFinished(() => injector.destroy());
  const remote = injector.get(RemoteSession);
  tab.attach(remote, injector);
  await remote.connect({ host: 'h', port: 22, user: 'u', anchor: '/srv/app/src' });
  return { docs: injector.get(PreviewDocs), watcher: injector.get(GitWatcher), host };
}

describe('comparing a preview document with HEAD', () => {
  it('reads the committed text relative to the repository that holds the file', async () => {
    const { docs, watcher, host } = await setup((cmd) => {
      if (cmd === 'sftp_git_status') return gitStatus('/srv/app');
      if (cmd === 'sftp_git_show_head') return 'committed\n';
      return null;
    });
    await waitForState(() => expect(watcher.inRepo()).toBe(true));
    expect(docs.headRepo('/srv/app/src/main.ts')?.root).toBe('/srv/app');
    expect(docs.headRepo('/etc/hosts')).toBeNull();
    expect(await docs.headText('/srv/app/src/main.ts')).toBe('committed\n');
    expect(host.callsTo('sftp_git_show_head').map((call) => call.args)).toEqual([
      { connectionId: 'u@h:22#1', root: '/srv/app', path: 'src/main.ts' },
    ]);
  });

  it('keeps an ask until the panel takes it for that document', async () => {
    const { docs } = await setup(() => null);
    docs.askHeadDiff('/srv/app/a.txt');
    expect(docs.takeHeadAsk('/srv/app/b.txt')).toBe(false);
    expect(docs.takeHeadAsk('/srv/app/a.txt')).toBe(true);
    expect(docs.headAsk()).toBeNull();
  });

  it('offers nothing and asks nothing on a server without git', async () => {
    const { docs, watcher, host } = await setup((cmd) => {
      if (cmd === 'sftp_git_status') throw 'VELMAR_NO_GIT';
      return null;
    });
    await waitForState(() => expect(watcher.absent()).toBe(true));
    expect(docs.headRepo('/srv/app/src/main.ts')).toBeNull();
    expect(await docs.headText('/srv/app/src/main.ts')).toBeNull();
    expect(host.callsTo('sftp_git_show_head')).toEqual([]);
  });

  it('shows "Comparer à HEAD" only in a repository, and compares with the committed text once asked', async () => {
    const files: Record<string, string> = { '/srv/app/src/a.txt': 'one\ntwo\n', '/etc/hosts': 'x\n' };
    const { docs, watcher } = await setup((cmd, args) => {
      const path = String(args['path']);
      if (cmd === 'sftp_git_status') return gitStatus('/srv/app');
      if (cmd === 'sftp_git_show_head') return 'one\n';
      if (cmd === 'sftp_stat') return { exists: true, isDir: false, size: files[path]?.length ?? 0, mtime: 1 };
      if (cmd === 'sftp_read_text') return files[path];
      return null;
    });
    await waitForState(() => expect(watcher.inRepo()).toBe(true));
    const fixture = TestBed.createComponent(PreviewPanel);
    const element = fixture.nativeElement as HTMLElement;
    const button = () => element.querySelector('[data-testid="preview-compare-head-button"]');
    docs.openFile('/etc/hosts', 'hosts');
    await waitForState(() => expect(docs.active()?.kind).toBe('text'));
    await fixture.whenStable();
    expect(button()).toBeNull();
    docs.openFile('/srv/app/src/a.txt', 'a.txt');
    docs.askHeadDiff('/srv/app/src/a.txt');
    await waitForState(() => {
      fixture.detectChanges();
      expect(element.querySelector('[data-testid="preview-compare-counts"]')?.textContent?.trim()).toBe('+0−1');
    });
    expect(docs.headAsk()).toBeNull();
  });

  it('offers to choose another file when the other side cannot be read, and that arms a new pick', async () => {
    const { docs, watcher } = await setup((cmd, args) => {
      if (cmd === 'sftp_git_status') return gitStatus('/srv/app');
      if (cmd === 'sftp_git_show_head') throw 'fatal: path not in HEAD';
      if (cmd === 'sftp_stat') return { exists: true, isDir: false, size: 4, mtime: 1 };
      if (cmd === 'sftp_read_text') return args['path'] === '/srv/app/new.txt' ? 'new\n' : null;
      return null;
    });
    await waitForState(() => expect(watcher.inRepo()).toBe(true));
    const fixture = TestBed.createComponent(PreviewPanel);
    const element = fixture.nativeElement as HTMLElement;
    docs.openFile('/srv/app/new.txt', 'new.txt');
    await waitForState(() => expect(docs.active()?.kind).toBe('text'));
    docs.askHeadDiff('/srv/app/new.txt');
    const again = () => element.querySelector<HTMLElement>('[data-testid="preview-compare-pick-again"]');
    await waitForState(() => {
      fixture.detectChanges();
      expect(again()?.textContent?.trim()).toBe('Désigner un autre fichier…');
    });
    expect(element.querySelector('[data-testid="preview-compare-missing"]')?.textContent).toContain(
      "« /srv/app/new.txt » n'a pas pu être lu sur « HEAD ».",
    );
    again()!.click();
    await waitForState(() => {
      fixture.detectChanges();
      expect(element.querySelector('[data-testid="preview-pick-bar"]')).not.toBeNull();
    });
  });
});

describe('comparing a preview document with another tab’s file', () => {
  it('opens the document and compares it, in the panel shown, with the file the other tab reads, once', async () => {
    const files: Record<string, string> = { '/srv/app/a.sh': 'one\ntwo\n', '/opt/b/a.sh': 'one\nthree\n' };
    const { docs } = await setup((cmd, args) => {
      const path = String(args['path']);
      if (cmd === 'sftp_git_status') throw 'VELMAR_NO_GIT';
      if (cmd === 'sftp_stat') return { exists: true, isDir: false, size: files[path]?.length ?? 0, mtime: 1 };
      if (cmd === 'sftp_read_text') return files[path];
      return null;
    });
    const tab = TestBed.inject(TabSessions).create();
    const injector = createEnvironmentInjector(
      [RemoteSession, { provide: TAB_SESSION_ID, useValue: tab.id }],
      TestBed.inject(EnvironmentInjector),
    );
    onTestFinished(() => injector.destroy());
    const other = injector.get(RemoteSession);
    tab.attach(other, injector);
    await other.connect({ host: 'other', port: 22, user: 'u', anchor: '/opt/b' });
    // The explorer's panel, kept inert under Tornel's screen, leaves the ask to the one that shows.
    const hidden = TestBed.createComponent(PreviewPanel);
    (hidden.nativeElement as HTMLElement).setAttribute('inert', '');
    hidden.autoDetectChanges();
    docs.compareWith('/srv/app/a.sh', 'a.sh', { session: tab.id, path: '/opt/b/a.sh' });
    await waitForState(() => expect(docs.active()?.kind).toBe('text'));
    await hidden.whenStable();
    expect(docs.twinAsk()).not.toBeNull();
    const fixture = TestBed.createComponent(PreviewPanel);
    const element = fixture.nativeElement as HTMLElement;
    await waitForState(() => {
      fixture.detectChanges();
      expect(element.querySelector('[data-testid="preview-compare-counts"]')?.textContent?.trim()).toBe('+1−1');
    });
    const heads = [...element.querySelectorAll('.column-head')].map((head) => head.textContent!.trim());
    expect(heads[heads.length - 1]).toBe('other · a.sh');
    expect(docs.twinAsk()).toBeNull();
    expect(docs.takeTwinAsk('/srv/app/a.sh')).toBeNull();
    expect((hidden.nativeElement as HTMLElement).querySelector('[data-testid="preview-compare-counts"]')).toBeNull();
  });
});

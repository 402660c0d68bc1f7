import { EnvironmentInjector, createEnvironmentInjector } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { waitForState } from '../../testing/wait-for-state';
import { TAB_SESSION_ID } from '../core/session-scope';
import { PREVIEW_OPENER, type CompareTarget } from '../sessions/preview-opener';
import { RemoteSession } from '../sessions/remote-session';
import { TabSessions } from '../sessions/tab-sessions';
import type { Script } from './script-list';
import { ROOT, SCRIPT, dir, file, openTornelPage, pageTestHooks } from './tornel-test-kit';
import { twinPathOf, verdictOf } from './tornel-twin';

const OTHER = 'bob@other:22#1';
const OTHER_ROOT = '/srv/bob/scripts';

pageTestHooks();

describe('the other server’s file and verdict', () => {
  const script = (folder: string, name: string): Script => ({
    path: `${ROOT}/${folder}/${name}`,
    name,
    folder,
    size: 1,
    modified: 0,
    executable: true,
  });

  it.each([
    ['a script in a category', '/srv/s', script('db', 'a.sh'), '/srv/s/db/a.sh'],
    ['a nested category', '/srv/s/', script('db/daily', 'a.sh'), '/srv/s/db/daily/a.sh'],
    ['a root-level script, under "./"', '/srv/s', script('.', 'a.sh'), '/srv/s/./a.sh'],
  ])('%s', (_, root, shown, expected) => {
    expect(twinPathOf(root, shown)).toBe(expected);
  });

  it.each<[string | null, string | null, string]>([
    ['aa', 'aa', 'same'],
    ['aa', 'bb', 'differs'],
    ['aa', null, 'absent'],
    [null, null, 'absent'],
    [null, 'bb', 'differs'],
  ])('local %s, other %s: %s', (local, other, verdict) => {
    expect(verdictOf(local, other)).toBe(verdict);
  });
});

describe('comparing with another server', () => {
  async function twoServers() {
    const asked: [string, string, CompareTarget][] = [];
    // Digests by connection and path; a path missing from the other server fails there.
    const digests: Record<string, string> = {
      [`ana@h:22#1 ${ROOT}/same.sh`]: 'aa',
      [`${OTHER} ${OTHER_ROOT}/./same.sh`]: 'aa',
      [`ana@h:22#1 ${SCRIPT}`]: 'bb',
      [`${OTHER} ${OTHER_ROOT}/db/backup.sh`]: 'cc',
      [`ana@h:22#1 ${ROOT}/db/local.sh`]: 'dd',
    };
    const page = await openTornelPage(
      '',
      {
        listing: {
          [ROOT]: [dir('db'), file('same.sh')],
          [`${ROOT}/db`]: [file('backup.sh'), file('local.sh')],
        },
        answer: (cmd, args) => {
          if (cmd === 'sftp_connect' && args['host'] === 'other') return OTHER;
          if (cmd === 'sftp_home_dir' && args['connectionId'] === OTHER) return '/srv/bob';
          if (cmd !== 'sftp_sha256') return undefined;
          const digest = digests[`${String(args['connectionId'])} ${String(args['path'])}`];
          if (digest === undefined) throw new Error('No such file');
          return digest;
        },
      },
      3,
      [
        {
          provide: PREVIEW_OPENER,
          useValue: {
            openFile: () => undefined,
            compareWith: (path: string, name: string, other: CompareTarget) => asked.push([path, name, other]),
          },
        },
      ],
    );
    // A second tab, settled on another server.
    const tabs = TestBed.inject(TabSessions);
    const own = tabs.focusedId();
    const tab = tabs.create();
    const injector = createEnvironmentInjector(
      [RemoteSession, { provide: TAB_SESSION_ID, useValue: tab.id }],
      TestBed.inject(EnvironmentInjector),
    );
    const remote = injector.get(RemoteSession);
    tab.attach(remote, injector);
    await remote.connect({ host: 'other', port: 22, user: 'bob', authMethod: 'password', password: 'p' });
    if (own !== null) tabs.focus(own);
    await waitForState(() => expect(page.all('[data-testid="tornel-compare"]')).toHaveLength(1));
    return { ...page, asked, otherTab: tab.id };
  }

  it('hashes each script on both servers, marks what differs or is missing, and shows a difference side by side', async () => {
    const page = await twoServers();
    const compare = page.one('[data-testid="tornel-compare"]')!;
    expect(compare.textContent!.trim()).toBe('Comparer à other');
    compare.click();
    await waitForState(() =>
      expect(page.one('[data-testid="tornel-twin-status"]')?.textContent?.trim()).toBe('Comparé à other'),
    );
    const hashed = page.host
      .callsTo('sftp_sha256')
      .map((call) => call.args as Record<string, string>)
      .map((args) => `${args['connectionId']} ${args['path']}`);
    expect(hashed.sort()).toEqual(
      [
        `ana@h:22#1 ${ROOT}/same.sh`,
        `${OTHER} ${OTHER_ROOT}/./same.sh`,
        `ana@h:22#1 ${SCRIPT}`,
        `${OTHER} ${OTHER_ROOT}/db/backup.sh`,
        `ana@h:22#1 ${ROOT}/db/local.sh`,
        `${OTHER} ${OTHER_ROOT}/db/local.sh`,
      ].sort(),
    );
    expect(page.one('[data-testid="tornel-compare"]')).toBeNull();

    const badge = (name: string, verdict: string) =>
      page.card(name).querySelector<HTMLElement>(`[data-testid="tornel-twin-${verdict}"]`);
    expect(badge('same.sh', 'differs')).toBeNull();
    expect(badge('same.sh', 'absent')).toBeNull();
    expect(badge('local.sh', 'absent')!.textContent!.trim()).toBe('absent');
    expect(badge('local.sh', 'absent')!.title).toBe('Absent de other.');
    const differs = badge('backup.sh', 'differs')!;
    expect(differs.textContent!.trim()).toBe('diffère');
    expect(differs.title).toBe('Diffère de celui de other. Cliquer pour voir en quoi.');

    differs.click();
    expect(page.asked).toEqual([[SCRIPT, 'backup.sh', { session: page.otherTab, path: `${OTHER_ROOT}/db/backup.sh` }]]);

    page.one('[data-testid="tornel-twin-close"]')!.click();
    await waitForState(() => expect(page.one('[data-testid="tornel-twin-status"]')).toBeNull());
    expect(page.all('[data-testid^="tornel-twin-"]')).toEqual([]);
    expect(page.all('[data-testid="tornel-compare"]')).toHaveLength(1);
  });

  it('ends the comparison when the other tab goes, and offers none once it is the only one', async () => {
    const page = await twoServers();
    page.one('[data-testid="tornel-compare"]')!.click();
    await waitForState(() => expect(page.one('[data-testid="tornel-twin-status"]')).not.toBeNull());
    TestBed.inject(TabSessions).close(page.otherTab);
    await waitForState(() => expect(page.one('[data-testid="tornel-twin-status"]')).toBeNull());
    expect(page.all('[data-testid^="tornel-twin-"]')).toEqual([]);
    expect(page.one('[data-testid="tornel-compare"]')).toBeNull();
  });
});

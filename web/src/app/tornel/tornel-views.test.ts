import { describe, expect, it } from 'vitest';
import type { CronEnvironment, RawEntry } from '../core/commands';
import { durationText, runText } from './console-text';
import { logPathOf, parseCrontab, taskCommand } from './crontab-model';
import { groupScripts, isScriptFile, listScripts } from './script-list';
import type { Run } from './script-runs';
import { cronState, diagnosticLines, rowTrace } from './server-view';
import { cellsOf, locationFault, varFaults, withCell } from './task-rules';

const say = (key: string, params?: Record<string, string | number>) =>
  params ? `${key}(${Object.values(params).join(',')})` : key;
const ROOT = '/home/ana/scripts';
const plain = (text: string) => text.replace(/\x1b\[\d+m/g, '');

describe('scripts of a root', () => {
  it.each<[string, number | undefined, boolean]>([
    ['notes.md', 0o100644, false],
    ['notes.md', 0o100755, true],
    ['backup', 0o100644, true],
    ['.env', 0o100755, false],
    ['deploy.sh', 0o100644, true],
    ['data.JSON', undefined, false],
  ])('%s with mode %o is a card: %s', (name, mode, expected) => {
    expect(isScriptFile(name, mode)).toBe(expected);
  });

  it('lists three folder levels below the root; the fourth level shows as empty categories', async () => {
    const tree: Record<string, RawEntry[]> = {
      [ROOT]: [
        { name: 'a', is_dir: true, size: 0 },
        { name: 'top.sh', is_dir: false, size: 1 },
      ],
      [`${ROOT}/a`]: [
        { name: 'b', is_dir: true, size: 0 },
        { name: 'one.sh', is_dir: false, size: 1 },
      ],
      [`${ROOT}/a/b`]: [
        { name: 'c', is_dir: true, size: 0 },
        { name: 'two.sh', is_dir: false, size: 1 },
      ],
      [`${ROOT}/a/b/c`]: [
        { name: 'd', is_dir: true, size: 0 },
        { name: 'three.sh', is_dir: false, size: 1 },
      ],
      [`${ROOT}/a/b/c/d`]: [{ name: 'four.sh', is_dir: false, size: 1 }],
    };
    const listed: string[] = [];
    const listing = await listScripts(ROOT + '/', async (path) => {
      listed.push(path);
      return tree[path] ?? [];
    });
    expect(listing.scripts.map((s) => `${s.folder}:${s.name}`)).toEqual([
      '.:top.sh',
      'a:one.sh',
      'a/b:two.sh',
      'a/b/c:three.sh',
    ]);
    expect(listing.folders).toEqual(['a', 'a/b', 'a/b/c', 'a/b/c/d']);
    expect(listed).not.toContain(`${ROOT}/a/b/c/d`);
  });

  it('fails when the root cannot be listed, and takes a deeper folder that cannot as empty', async () => {
    await expect(listScripts(ROOT, () => Promise.reject(new Error('No such file')))).rejects.toThrow('No such file');
    const listing = await listScripts(ROOT, async (path) => {
      if (path !== ROOT) throw new Error('denied');
      return [{ name: 'locked', is_dir: true, size: 0 }];
    });
    expect(listing).toEqual({ scripts: [], folders: ['locked'] });
  });

  it('orders groups by the stored order, the root first when not in it, the rest by name', () => {
    const groups = groupScripts([], ['a', 'b', 'c'], ['b', 'a']);
    expect(groups.map((g) => g.folder)).toEqual(['.', 'b', 'a', 'c']);
  });
});

describe('the console', () => {
  const run = (over: Partial<Run>): Run => ({
    id: 'run-1',
    sessionId: 's',
    scriptPath: `${ROOT}/hello.sh`,
    name: 'hello.sh',
    startedAt: 0,
    text: 'a\nb',
    cancelled: false,
    rehearsal: false,
    ...over,
  });

  it.each<[number, string]>([
    [420, '420 ms'],
    [1250, '1.3 s'],
    [61_000, '1 min 01'],
    [3_725_000, '62 min 05'],
  ])('words %i ms as %s', (ms, text) => expect(durationText(ms)).toBe(text));

  it.each<[Partial<Run>, string]>([
    [{}, ''],
    [{ code: 0, endedAt: 1500 }, '✓ terminé en 1.5 s'],
    [{ code: 3, endedAt: 200 }, '✕ code 3 · 200 ms'],
    [{ code: 130, cancelled: true, endedAt: 2000 }, '⨯ arrêté après 2.0 s'],
    [{ code: 75, endedAt: 10 }, '⊘ passage sauté : la précédente exécution tournait encore'],
  ])('ends a run %o with its footer', (over, footer) => {
    const text = plain(runText(run(over), { rehearsalPath: '/usr/bin:/bin' }));
    const lines = text.split('\r\n');
    expect(lines[0]).toMatch(new RegExp(`^\\$ ${ROOT}/hello.sh  \\d\\d:\\d\\d:\\d\\d$`));
    expect(lines.slice(1, 3)).toEqual(['a', 'b']);
    expect(lines[3] ?? '').toBe(footer);
  });

  it('heads a rehearsal with the PATH it runs under', () => {
    const text = plain(runText(run({ rehearsal: true, text: '' }), { rehearsalPath: '/opt/bin:/bin' }));
    expect(text.split('\r\n')[0]).toMatch(new RegExp(`^⊙ répétition · ${ROOT}/hello.sh  \\d\\d:\\d\\d:\\d\\d$`));
    expect(text.split('\r\n')[1]).toBe('  PATH=/opt/bin:/bin · /bin/sh · sans terminal');
  });
});

describe('the server panel', () => {
  const status = (over: Partial<CronEnvironment>): CronEnvironment => ({
    hasCommand: true,
    daemon: true,
    loginPath: null,
    hasFlock: true,
    clock: null,
    tzOffsetMinutes: 60,
    ...over,
  });

  it.each<[CronEnvironment | null, string, string]>([
    [null, 'warn', 'cronUnknown'],
    [status({ hasCommand: false, daemon: false }), 'err', 'cronMissing'],
    [status({ daemon: false }), 'err', 'cronStopped'],
    [status({ daemon: null }), 'warn', 'cronInstalled'],
    [status({}), 'ok', 'cronActive'],
  ])('reads cron from %o as %s', (given, tone, label) => {
    expect(cronState(given, say)).toMatchObject({ tone, label });
  });

  it('traces each kind of line', () => {
    const script = `${ROOT}/db/backup.sh`;
    const managed = `0 3 * * * ${taskCommand(script, logPathOf(ROOT, script))}`;
    const stale = `0 4 * * * '${script}' >> '${ROOT}/.tornel-logs/db-backup.sh.log'`;
    const [foreign, untracked, old, live] = parseCrontab(
      ['0 1 * * * /usr/bin/backup', `0 2 * * * ${script}`, stale, managed].join('\n'),
      ROOT,
      0,
    );
    const facts = { lastRun: undefined, late: false, now: 10 * 60_000 };
    expect(rowTrace(foreign, facts, say)).toMatchObject({ faint: true, text: foreign.next });
    expect(rowTrace(untracked, facts, say).text).toBe('untracked');
    expect(rowTrace(old, { ...facts, lastRun: 0 }, say).text).toBe('agoMin(10) · toUpgrade');
    expect(rowTrace(live, facts, say).text).toBe('neverSeen');
    expect(rowTrace(live, { ...facts, late: true }, say)).toMatchObject({ text: 'late', late: true });
  });

  it('diagnoses the crontab and the last six lines of each log', () => {
    const script = `${ROOT}/db/backup.sh`;
    const crontab = `MAILTO=x\n0 3 * * * ${taskCommand(script, logPathOf(ROOT, script))}\n`;
    const log = logPathOf(ROOT, script);
    const tail = ['1', '2', '3', '4', '5', '6', '7'].join('\n');
    const lines = diagnosticLines(
      status({}),
      ROOT,
      crontab,
      parseCrontab(crontab, ROOT, 0),
      new Map([[log, { exists: true, mtime: 0, size: 9, tail }]]),
    ).map(plain);
    expect(lines.slice(0, 5)).toEqual([
      '$ diagnostic des tâches planifiées',
      '',
      'commande crontab : présente',
      'démon cron : actif',
      `racine des scripts : ${ROOT}`,
    ]);
    expect(lines).toContain('MAILTO=x');
    expect(lines).toContain(`journal : ${log}`);
    expect(lines.filter((line) => /^ {2}\d$/.test(line))).toEqual(['  2', '  3', '  4', '  5', '  6', '  7']);
  });
});

describe('the task dialog rules', () => {
  it.each<[string, string | null]>([
    ['', 'pathEmpty'],
    ['scripts/x.sh', 'pathAbsolute'],
    [`${ROOT}/../x.sh`, 'pathParent'],
    [`${ROOT}/new/`, 'pathFile'],
    ['/opt/x.sh', 'pathOutside'],
    [`${ROOT}/db/x.sh`, null],
  ])('location %s: %s', (path, fault) => expect(locationFault(path, ROOT)).toBe(fault));

  it('checks variable rows in order, ignoring blank ones', () => {
    expect(
      varFaults([
        { name: 'TOKEN', value: 'a' },
        { name: '', value: '' },
        { name: 'TOKEN', value: 'b' },
        { name: 'PATH', value: '/x' },
        { name: '1A', value: '' },
        { name: '', value: 'orphan' },
      ]),
    ).toEqual([null, null, 'varsNameTwice', 'varsNameReserved', 'varsNameShape', 'varsNameEmpty']);
  });

  it('edits the expression cell by cell', () => {
    expect(cellsOf('')).toEqual(['', '', '', '', '']);
    expect(cellsOf('*/5 2')).toEqual(['*/5', '2', '*', '*', '*']);
    expect(withCell('', 1, '4')).toBe('* 4 * * *');
    expect(withCell('* 4 * * *', 1, '')).toBe('');
  });
});

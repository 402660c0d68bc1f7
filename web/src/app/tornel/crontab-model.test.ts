import { describe, expect, it } from 'vitest';
import {
  argsFault,
  cleanLoginPath,
  dropCrontabLine,
  escapePercent,
  expandTilde,
  isInstrumented,
  isUnderRoot,
  LineRefused,
  logCollision,
  logPathOf,
  onceDateFault,
  onceExpression,
  parseCrontab,
  removeOnceTasks,
  retargetTasks,
  setTaskPaused,
  splitShellWords,
  taskCommand,
  type TaskOptions,
  upgradeTasks,
  upsertTask,
} from './crontab-model';

const ROOT = '/home/ana/scripts';
const BACKUP = `${ROOT}/db/backup.sh`;
const NOW = Date.UTC(2026, 4, 10, 12, 0);
const only = (text: string) => {
  const entries = parseCrontab(text, ROOT, NOW);
  expect(entries).toHaveLength(1);
  return entries[0];
};

describe('the written line', () => {
  it('names the log once, in a variable: login PATH, a variable, the lock beside the log, no trim after a skip', () => {
    const command = taskCommand(BACKUP, logPathOf(ROOT, BACKUP), {
      loginPath: '/usr/local/bin:/usr/bin:/bin',
      vars: [{ name: 'NODE_ENV', value: 'production' }],
      flock: true,
    });
    expect(`0 3 * * * ${command}`).toBe(
      "0 3 * * * PATH='/usr/local/bin:/usr/bin:/bin'; export PATH; NODE_ENV='production'; export NODE_ENV; " +
        "tornel_log='/home/ana/scripts/.tornel-logs/db-backup.sh.log'; " +
        's=$(date +\\%s); mkdir -p "${tornel_log\\%/*}" && flock -n -E 75 "$tornel_log.lock" ' +
        `'/home/ana/scripts/db/backup.sh' >> "$tornel_log" 2>&1; c=$?; e=$(date +\\%s); ` +
        'echo "[tornel] $e code=$c dur=$((e-s))" >> "$tornel_log"; ' +
        '[ $c = 75 ] || { tail -n 2000 "$tornel_log" > "$tornel_log.tmp" && mv "$tornel_log.tmp" "$tornel_log"; }',
    );
  });

  it('fits a 200-character script path with a long login PATH and the lock under what cron takes', () => {
    const script = `${ROOT}/${'maintenance-des-journaux/'.repeat(6)}${'n'.repeat(200 - ROOT.length - 1 - 150 - 3)}.sh`;
    expect(script).toHaveLength(200);
    const loginPath =
      '/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/games:/usr/local/games:/snap/bin';
    const command = taskCommand(script, logPathOf(ROOT, script), { loginPath, flock: true, args: '--verbose' });
    expect(new TextEncoder().encode(command).length).toBeLessThanOrEqual(998);
    expect(only(`0 3 * * * ${command}`)).toMatchObject({ scriptPath: script, args: '--verbose' });
  });

  it('keeps reading the older line, which wrote the log path at each use', () => {
    const log = "'/home/ana/scripts/.tornel-logs/db-backup.sh.log'";
    const older =
      "0 3 * * * PATH='/usr/local/bin:/usr/bin:/bin'; export PATH; NODE_ENV='production'; export NODE_ENV; " +
      "s=$(date +\\%s); mkdir -p '/home/ana/scripts/.tornel-logs' && " +
      "flock -n -E 75 '/tmp/tornel-home-ana-scripts-db-backup-sh.lock' " +
      `'/home/ana/scripts/db/backup.sh' --full >> ${log} 2>&1; c=$?; e=$(date +\\%s); ` +
      `echo "[tornel] $e code=$c dur=$((e-s))" >> ${log}; ` +
      `tail -n 2000 ${log} > '/home/ana/scripts/.tornel-logs/db-backup.sh.log.tmp' && ` +
      `mv '/home/ana/scripts/.tornel-logs/db-backup.sh.log.tmp' ${log}`;
    const entry = only(older);
    expect(entry).toMatchObject({
      scriptPath: BACKUP,
      args: '--full',
      vars: [{ name: 'NODE_ENV', value: 'production' }],
    });
    expect(isInstrumented(entry)).toBe(true);
    // Its login PATH and lock are kept when the line is rewritten without knowing the server's.
    const moved = `${ROOT}/db/save.sh`;
    const rewritten = only(retargetTasks(older, ROOT, BACKUP, moved, { keepEnv: true }));
    expect(rewritten.command).toMatch(/^PATH='\/usr\/local\/bin:\/usr\/bin:\/bin'; export PATH; NODE_ENV=/);
    expect(rewritten.command).toContain('flock -n -E 75 "$tornel_log.lock"');
    expect(rewritten).toMatchObject({ scriptPath: moved, args: '--full' });
  });

  it.each<[string, string, TaskOptions]>([
    ['plain', BACKUP, {}],
    ['arguments with quotes and %', BACKUP, { args: `--tag 'a b' "c'd" 50% x\\ y` }],
    ['a blank and a quote in the path', `${ROOT}/it's a/run.sh`, { args: '-v' }],
    [
      'variables after the login PATH',
      BACKUP,
      {
        loginPath: '/opt/bin:/usr/bin',
        vars: [
          { name: 'A', value: "it's 100%" },
          { name: 'B_2', value: '' },
        ],
        flock: true,
      },
    ],
    ['a one-shot time', BACKUP, { once: 1_800_000_000_000, args: 'now' }],
  ])('reads back what it wrote: %s', (_label, script, options) => {
    const line = `5 4 * * 1 ${taskCommand(script, logPathOf(ROOT, script), options)}`;
    const entry = only(line);
    expect(entry.expression).toBe('5 4 * * 1');
    expect(entry.scriptPath).toBe(script);
    expect(entry.args).toBe((options.args ?? '').trim());
    expect(entry.vars).toEqual(options.vars ?? []);
    expect(entry.once).toBe(options.once ?? null);
    expect(entry.paused).toBe(false);
    expect(isInstrumented(entry)).toBe(true);
    const paused = only(setTaskPaused(line, ROOT, script, true));
    expect([paused.paused, paused.next, paused.scriptPath]).toEqual([true, '', script]);
  });

  it('leaves out variables cron could not take', () => {
    const command = taskCommand(BACKUP, logPathOf(ROOT, BACKUP), {
      vars: [
        { name: 'PATH', value: '/x' },
        { name: '9A', value: 'y' },
        { name: ' OK ', value: 'z' },
      ],
    });
    expect(only(`* * * * * ${command}`).vars).toEqual([{ name: 'OK', value: 'z' }]);
  });

  it.each<[string, TaskOptions, string]>([
    ['a line feed in the arguments', { args: 'a\nb' }, 'control'],
    ['a line feed in a value', { vars: [{ name: 'A', value: 'x\ny' }] }, 'control'],
    ['DEL in the login PATH', { loginPath: '/usr/bin\u007f' }, 'control'],
    ['a run-refused character', { args: 'a $HOME' }, 'args'],
    ['a pipe', { args: 'a|b' }, 'args'],
    ['a word-initial "#"', { args: 'a #b' }, 'comment'],
    ['a final backslash', { args: 'a b\\' }, 'backslash'],
    ['a command cron would refuse as too long', { args: 'x'.repeat(800) }, 'long'],
    ['a quote never closed', { args: "it's" }, 'quote'],
    ['a double quote never closed', { args: '--name "a b' }, 'quote'],
  ])('refuses %s', (_label, options, fault) => {
    expect(() => taskCommand(BACKUP, logPathOf(ROOT, BACKUP), options)).toThrow(
      expect.objectContaining({ fault }) as LineRefused,
    );
  });

  it('refuses a control character in the location and the schedule, writing nothing', () => {
    expect(() => upsertTask('', ROOT, `${ROOT}/a\nb.sh`, '* * * * *', undefined, `${ROOT}/x.log`)).toThrow(LineRefused);
    expect(() => upsertTask('', ROOT, BACKUP, '* * * * *\n@reboot', undefined, logPathOf(ROOT, BACKUP))).toThrow(
      LineRefused,
    );
  });

  it('keeps "#" inside a word and quoted, which the shell does not read as a comment', () => {
    expect(argsFault("a#b '#c' \\#d")).toBeNull();
  });

  it('takes quotes that close and quotes escaped outside quotes', () => {
    for (const args of ["'it''s'", "it\\'s", '"it\'s"', '"say \\"hi\\""', "''"]) expect(argsFault(args)).toBeNull();
  });
});

describe('reading a crontab', () => {
  it.each<[string, string, Partial<ReturnType<typeof only>> | null]>([
    ['@reboot with a command', `@reboot ${ROOT}/a.sh`, { expression: '@reboot', scriptPath: `${ROOT}/a.sh` }],
    ['@reboot alone', '@reboot', null],
    ['five fields and no command', '0 3 * * *', null],
    ['a paused task', `#tornel:pause 0 3 * * * ${ROOT}/a.sh`, { paused: true, next: '' }],
    ['a comment before a schedule', `#0 3 * * * ${ROOT}/a.sh`, null],
    ['an assignment', 'MAILTO=ana@example.org', null],
    ['a foreign task', '*/5 * * * * /usr/bin/true', { scriptPath: undefined, args: '' }],
    ['a script passed to a shell', `0 1 * * * /bin/sh ${ROOT}/a.sh x > /dev/null`, { args: 'x' }],
    ['blanks rejoined', `0 1 * * * ${ROOT}/a.sh  'a   b'`, { args: "'a b'" }],
    ['arguments cut at ">"', `0 1 * * * ${ROOT}/a.sh one >out`, { args: 'one' }],
    ['arguments cut at a trailing ";"', `0 1 * * * ${ROOT}/a.sh one two; date`, { args: 'one two' }],
    ['a CR LF line', `0 1 * * * ${ROOT}/a.sh\r`, { raw: `0 1 * * * ${ROOT}/a.sh` }],
  ])('%s', (_label, text, expected) => {
    const entries = parseCrontab(text, ROOT, NOW);
    if (expected === null) expect(entries).toEqual([]);
    else expect(entries[0]).toMatchObject(expected);
  });

  it('shows the next run of a schedule cron keeps, in the page language', () => {
    expect(parseCrontab('0 0 29 2 * /x', ROOT, NOW)[0].next).toMatch(/^dans \d+ j /);
    expect(parseCrontab('0 0 30 2 * /x', ROOT, NOW)[0].next).toBe('—');
    expect(parseCrontab('0 4 * * 7 /x', ROOT, NOW, null, 'en')[0]).toMatchObject({ human: 'every Sunday at 04:00' });
  });

  it('splits shell words with their bounds', () => {
    expect(splitShellWords(`a 'b c'd\\ e "f`)).toEqual([
      { text: 'a', quoted: false, start: 0, end: 1 },
      { text: 'b cd e', quoted: true, start: 2, end: 11 },
      { text: 'f', quoted: true, start: 12, end: 14 },
    ]);
  });
});

describe('transforms', () => {
  const foreign = [
    '# m h dom mon dow command',
    'MAILTO=ops@example.org\r',
    '',
    '*/5\t* * * *   /usr/bin/foreign\t--x  \r',
    `0 9 * * * ${ROOT}/other.sh \xe9\xff`,
  ];
  const log = logPathOf(ROOT, BACKUP);

  it('adds a line to an empty crontab', () => {
    expect(upsertTask('', ROOT, BACKUP, '0 3 * * *', undefined, log)).toBe(`0 3 * * * ${taskCommand(BACKUP, log)}\n`);
  });

  it('keeps every other line byte for byte through add, pause, resume, move and removal', () => {
    const text = foreign.join('\n') + '\n\n\n';
    const added = upsertTask(text, ROOT, BACKUP, '0 3 * * *', undefined, log);
    expect(added).toBe([...foreign, `0 3 * * * ${taskCommand(BACKUP, log)}`].join('\n') + '\n');
    const paused = setTaskPaused(added, ROOT, BACKUP, true);
    const moved = retargetTasks(paused, ROOT, BACKUP, `${ROOT}/nightly/backup.sh`);
    const resumed = setTaskPaused(moved, ROOT, `${ROOT}/nightly/backup.sh`, false);
    const removed = upsertTask(resumed, ROOT, `${ROOT}/nightly/backup.sh`, null);
    for (const step of [paused, moved, resumed]) expect(step.split('\n').slice(0, foreign.length)).toEqual(foreign);
    expect(removed).toBe(foreign.join('\n') + '\n');
    expect(parseCrontab(moved, ROOT, NOW).at(-1)).toMatchObject({
      paused: true,
      scriptPath: `${ROOT}/nightly/backup.sh`,
    });
  });

  it('replaces only the first of two lines of a script, removes both, pauses both', () => {
    const text = `1 1 * * * ${BACKUP}\n2 2 * * * ${BACKUP} b\n`;
    expect(upsertTask(text, ROOT, BACKUP, '3 3 * * *', undefined, log).split('\n')[1]).toBe(`2 2 * * * ${BACKUP} b`);
    expect(upsertTask(text, ROOT, BACKUP, null)).toBe('\n');
    expect(parseCrontab(setTaskPaused(text, ROOT, BACKUP, true), ROOT, NOW).map((e) => e.paused)).toEqual([true, true]);
  });

  it('keeps the login PATH and lock of the line it rewrites while the environment is unknown', () => {
    const known = { loginPath: '/opt/bin:/usr/bin', flock: true };
    const text = upsertTask('', ROOT, BACKUP, '0 3 * * *', undefined, log, known);
    const rewritten = upsertTask(text, ROOT, BACKUP, '0 4 * * *', undefined, log, { args: 'x', keepEnv: true });
    expect(rewritten).toBe(`0 4 * * * ${taskCommand(BACKUP, log, { ...known, args: 'x' })}\n`);
    const target = `${ROOT}/b.sh`;
    expect(retargetTasks(text, ROOT, BACKUP, target, { keepEnv: true })).toBe(
      `0 3 * * * ${taskCommand(target, logPathOf(ROOT, target), known)}\n`,
    );
  });

  it('drops one foreign line and removes one-shot lines of a script only', () => {
    const once = `5 4 1 6 * ${taskCommand(BACKUP, log, { once: 1_780_000_000_000 })}`;
    const text = [...foreign, `#tornel:pause ${once}`, `0 3 * * * ${BACKUP}`].join('\n');
    expect(dropCrontabLine(text, '  */5\t* * * *   /usr/bin/foreign\t--x  ')).toBe(
      [...foreign.slice(0, 3), ...foreign.slice(4), `#tornel:pause ${once}`, `0 3 * * * ${BACKUP}`].join('\n') + '\n',
    );
    expect(removeOnceTasks(text, ROOT, BACKUP)).toBe([...foreign, `0 3 * * * ${BACKUP}`].join('\n'));
    expect(removeOnceTasks(text, ROOT, `${ROOT}/other.sh`)).toBe(text);
  });
});

describe('upgrading stale tasks', () => {
  it('rewrites each stale line where it stands, with its own schedule, arguments and pause, keeping the rest', () => {
    const log = `'${ROOT}/.tornel-logs/db-backup.sh.log'`;
    const stale = (when: string, args = '') => `${when} '${BACKUP}'${args} >> ${log} 2>&1`;
    const current = upsertTask('', ROOT, `${ROOT}/ok.sh`, '5 * * * *', undefined, logPathOf(ROOT, `${ROOT}/ok.sh`));
    const text = [
      'MAILTO=ops',
      stale('0 3 * * *', ' --full'),
      '17 4 * * 2\t/usr/bin/backup  # foreign',
      `#tornel:pause ${stale('30 1 * * 0')}`,
      current.trimEnd(),
      '',
    ].join('\n');
    const upgraded = upgradeTasks(text, ROOT, { flock: true });
    const lines = upgraded.split('\n');
    expect([lines[0], lines[2], lines[4], lines[5]]).toEqual([
      'MAILTO=ops',
      '17 4 * * 2\t/usr/bin/backup  # foreign',
      current.trimEnd(),
      '',
    ]);
    const entries = parseCrontab(upgraded, ROOT, NOW).filter((e) => e.scriptPath === BACKUP);
    expect(entries.map((e) => [e.expression, e.args, e.paused, isInstrumented(e)])).toEqual([
      ['0 3 * * *', '--full', false, true],
      ['30 1 * * 0', '', true, true],
    ]);
  });
});

describe('paths and dates', () => {
  it.each<[string, string | null, string]>([
    ['~/scripts', '/home/ana/', '/home/ana/scripts'],
    ['~', '/home/ana', '/home/ana'],
    ['~other/x', '/home/ana', '/home/ana/other/x'],
    ['~/scripts', null, ''],
    ['/srv/s', null, '/srv/s'],
  ])('expandTilde(%j, %j)', (path, home, expanded) => {
    expect(expandTilde(path, home)).toBe(expanded);
  });

  it('escapes every unescaped percent sign', () => {
    expect(escapePercent('a%b\\%c%%')).toBe('a\\%b\\%c\\%\\%');
  });

  it('finds scripts that would share a log and locations outside the root', () => {
    expect(logCollision(ROOT, BACKUP, [`${ROOT}/db-backup.sh`, `${ROOT}/x.sh`])).toBe(`${ROOT}/db-backup.sh`);
    expect(logCollision(ROOT, BACKUP, [BACKUP, `${ROOT}/db/other.sh`])).toBeNull();
    expect([
      isUnderRoot(`${ROOT}/a.sh`, ROOT + '/'),
      isUnderRoot(`${ROOT}x/a.sh`, ROOT),
      isUnderRoot(ROOT, ROOT),
    ]).toEqual([true, false, false]);
  });

  it('keeps the last line of the login PATH that holds a "/" and no control character', () => {
    expect(cleanLoginPath('Welcome to Ana!\n/usr/local/bin:/usr/bin\nbye\n')).toBe('/usr/local/bin:/usr/bin');
    expect(cleanLoginPath('/usr/bin\r\n')).toBe('/usr/bin');
    expect(cleanLoginPath('/a\u001b[0m\nno path')).toBeNull();
    expect(cleanLoginPath(null)).toBeNull();
  });

  it('writes a one-shot schedule on the server clock and refuses a date a year or more ahead', () => {
    const at = new Date(Date.UTC(2026, 4, 10, 22, 30));
    expect(onceExpression(at, 120)).toBe('30 0 11 5 *');
    expect(onceExpression(at, -240)).toBe('30 18 10 5 *');
    const now = Date.UTC(2026, 4, 10, 12, 0);
    expect(onceDateFault(at, now)).toBeNull();
    expect(onceDateFault(new Date(now - 1), now)).toBe('past');
    expect(onceDateFault(new Date(Date.UTC(2027, 4, 10, 12, 0)), now)).toBe('far');
  });
});

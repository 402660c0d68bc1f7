import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { logPathOf, parseCrontab, taskCommand } from './crontab-model';
import { parseRunRecords } from './run-records';

/** What cron hands to /bin/sh: the command up to its first bare "%", each "\%" a "%". */
function cronShellText(command: string): string {
  const bare = /(?<!\\)%/.exec(command);
  return (bare ? command.slice(0, bare.index) : command).replaceAll('\\%', '%');
}

let root = '';
beforeEach(() => {
  root = mkdtempSync(`${tmpdir()}/tornel-line-`);
});
afterEach(() => {
  rmSync(root, { recursive: true, force: true });
});

/** Runs the line's command the way cron does (dash, cron's PATH), after `before` in the same shell. */
function runLine(command: string, before = ''): void {
  const run = spawnSync('dash', ['-c', `${before}${cronShellText(command)}`], {
    encoding: 'utf8',
    env: { PATH: '/usr/bin:/bin', HOME: root, SHELL: '/bin/sh' },
  });
  expect(run.stderr).toBe('');
}

function script(relative: string, body: string): string {
  const path = `${root}/${relative}`;
  mkdirSync(path.slice(0, path.lastIndexOf('/')), { recursive: true });
  writeFileSync(path, `#!/bin/sh\n${body}\n`, { mode: 0o755 });
  return path;
}

describe('a written line run by dash as cron runs it', () => {
  it('appends the output, the arguments and a record the watch reads, the variables and % intact', () => {
    const path = script('db/back up.sh', 'echo "args: $1 $2"; echo "tag: $TAG"; date +%Y >/dev/null; exit 3');
    const log = logPathOf(root, path);
    const command = taskCommand(path, log, {
      args: `'50% off' "it's"`,
      vars: [{ name: 'TAG', value: "100% a'b" }],
      loginPath: '/usr/bin:/bin',
      flock: true,
    });
    expect(parseCrontab(`* * * * * ${command}`, root)[0]).toMatchObject({ scriptPath: path, args: `'50% off' "it's"` });
    runLine(command);
    const records = parseRunRecords(readFileSync(log, 'utf8'));
    expect(records).toEqual([expect.objectContaining({ code: 3, text: "args: 50% off it's\ntag: 100% a'b" })]);
    expect(records[0].dur).toBeGreaterThanOrEqual(0);
  });

  it('keeps the last 2000 lines after a run, and all of them when the lock skipped the run', () => {
    const path = script('job.sh', 'echo ran');
    const log = logPathOf(root, path);
    const command = taskCommand(path, log, { flock: true });
    mkdirSync(`${root}/.tornel-logs`);
    const earlier = Array.from({ length: 2500 }, (_, i) => `line ${i}`).join('\n') + '\n';
    writeFileSync(log, earlier);
    // The run still going holds the lock: the new one exits 75 and leaves its log whole.
    runLine(command, `exec 9>'${log}.lock'; flock 9; `);
    const skipped = readFileSync(log, 'utf8');
    expect(skipped.startsWith(earlier)).toBe(true);
    expect(parseRunRecords(skipped).map((record) => record.code)).toEqual([75]);
    runLine(command);
    const kept = readFileSync(log, 'utf8').split('\n');
    expect(kept).toHaveLength(2001);
    expect(kept.slice(-3)).toEqual(['ran', expect.stringMatching(/^\[tornel\] \d+ code=0 dur=\d+$/), '']);
  });
});

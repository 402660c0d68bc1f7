import { describe, expect, it } from 'vitest';
import { CdEchoes } from './cd-echoes';

/** Sends the cds, then feeds the reports in order; gives, for each report, whether it was taken as our echo. */
function run(sent: readonly string[], reports: readonly string[], unsent: readonly string[] = []): boolean[] {
  const echoes = new CdEchoes();
  for (const path of sent) echoes.sent(path);
  for (const path of unsent) echoes.unsent(path);
  let previous: string | null = '/home/u';
  return reports.map((folder) => {
    const echo = echoes.echoes(folder, previous);
    previous = folder;
    return echo;
  });
}

describe('CdEchoes', () => {
  it.each([
    // The explorer went to "/" then "/run": the late report of "/" is ours, not a move back.
    ['a late report of an older cd', ['/', '/run'], ['/', '/run'], [true, true]],
    ['a report skipping an older cd', ['/', '/run'], ['/run', '/'], [true, false]],
    ['the shell redrawing its prompt before our cd ran', ['/', '/run'], ['/home/u', '/', '/run'], [false, true, true]],
    // The user typed cd: the explorer follows.
    ['a cd the user typed', [], ['/etc'], [false]],
    ['the user typing cd to a folder we reached before', ['/srv'], ['/srv', '/tmp', '/srv'], [true, false, false]],
    ['the user moving while our cd is still awaited', ['/srv'], ['/tmp', '/srv'], [false, false]],
  ])('%s', (_name, sent, reports, expected) => {
    expect(run(sent, reports)).toEqual(expected);
  });

  it('forgets a cd that never reached the shell', () => {
    expect(run(['/srv'], ['/srv'], ['/srv'])).toEqual([false]);
  });

  it('keeps only the latest cds', () => {
    const echoes = new CdEchoes();
    for (let index = 0; index < 40; index += 1) echoes.sent(`/d${index}`);
    expect(echoes.echoes('/d0', '/d0')).toBe(false);
    expect(echoes.echoes('/d39', null)).toBe(true);
  });
});

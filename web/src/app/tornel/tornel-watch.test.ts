import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { ActivityJournal } from '../core/journal/activity-journal';
import { SystemNotifier } from '../core/toasts/system-notifier';
import { ToastCenter } from '../core/toasts/toast-center';
import { setTaskPaused, taskCommand, upsertTask } from './crontab-model';
import { WATCH_TICK_MS } from './tornel-watch';
import { LOG, ROOT, SCRIPT, T0, watching } from './tornel-test-kit';

const record = (at: number, code: number) => `[tornel] ${Math.floor(at / 1000)} code=${code} dur=1`;
const daily = (expression: string) =>
  upsertTask('MAILTO=x\n', ROOT, SCRIPT, expression, undefined, LOG, { flock: true });

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date', 'setInterval', 'clearInterval'] });
  vi.setSystemTime(T0);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllEnvs();
});

describe('TornelWatch', () => {
  it('reads a log silently first, then journals each new run, alerting only on an alert streak', async () => {
    const { host, server, watch, tabId } = await watching(daily('* * * * *'), {
      log: ['old failure', record(T0 - 60_000, 1)].join('\n'),
      mtime: Math.floor(T0 / 1000),
    });
    const notifier = vi.spyOn(TestBed.inject(SystemNotifier), 'send').mockResolvedValue();
    const journal = TestBed.inject(ActivityJournal);
    const scriptEntries = () => journal.entries().filter((entry) => entry.kind === 'script');
    const toasts = TestBed.inject(ToastCenter);
    await watch.tick();
    expect(watch.passes.map((pass) => pass.code)).toEqual([1]);
    expect([notifier.mock.calls.length, toasts.toasts().length, scriptEntries().length]).toEqual([0, 0, 0]);

    server.log += '\n' + [1, 2, 3].map((n) => `out ${n}\n${record(T0 + n * 1000, n)}`).join('\n');
    server.mtime += 60;
    vi.setSystemTime(T0 + 5000);
    await watch.tick();
    expect(watch.streaksOf(tabId).get(SCRIPT)).toBe(4);
    expect(scriptEntries().map((entry) => [entry.detail, entry.ok])).toEqual(
      expect.arrayContaining([
        ['automatique · code 1', false],
        ['automatique · code 2', false],
        ['automatique · code 3', false],
      ]),
    );
    expect(scriptEntries()).toHaveLength(3);
    // Only the streak after all three counts: 4 is no alert streak, so no alert at all.
    expect(notifier).not.toHaveBeenCalled();
    expect(host.callsTo('cron_tail').map((c) => (c.args as { lines: number }).lines)).toEqual([2000, 200]);
  });

  it('alerts three times for three failures ending on an alert streak, leaving one toast', async () => {
    const { server, watch } = await watching(daily('* * * * *'), {
      log: record(T0 - 60_000, 0),
      mtime: Math.floor(T0 / 1000),
    });
    const notifier = vi.spyOn(TestBed.inject(SystemNotifier), 'send').mockResolvedValue();
    await watch.tick();
    server.log += '\n' + [1, 2, 3].map((n) => `line ${n}\r\n${record(T0 + n * 1000, 9)}`).join('\n');
    server.mtime += 60;
    await watch.tick();
    expect(notifier.mock.calls).toEqual([
      ['« backup.sh » échoue depuis 3 passages', 'line 1'],
      ['« backup.sh » échoue depuis 3 passages', 'line 2'],
      ['« backup.sh » échoue depuis 3 passages', 'line 3'],
    ]);
    expect(TestBed.inject(ToastCenter).toasts()).toHaveLength(1);
  });

  it('finds a late run on the server clock, not the page one', async () => {
    // The page runs in UTC; the server is two hours ahead, its 03:00 is 01:00 UTC.
    vi.stubEnv('TZ', 'UTC');
    vi.setSystemTime(Date.UTC(2026, 4, 10, 1, 1));
    const { server, watch, tabId } = await watching(daily('0 3 * * *'), {
      log: record(Date.UTC(2026, 4, 9, 1, 0), 0),
      mtime: Math.floor(Date.UTC(2026, 4, 9, 1, 0, 5) / 1000),
    });
    await watch.tick();
    expect(watch.lateOf(tabId).size).toBe(0);
    vi.setSystemTime(Date.UTC(2026, 4, 10, 1, 3));
    server.offset = 120;
    await watch.tick();
    expect([...watch.lateOf(tabId)]).toEqual([SCRIPT]);
    expect(TestBed.inject(ToastCenter).toasts()[0]).toMatchObject({ message: '« backup.sh » n’est pas passée' });
  });

  it('tells once that a paused task will not run, and never reports it late', async () => {
    const { watch, tabId } = await watching(setTaskPaused(daily('*/5 * * * *'), ROOT, SCRIPT, true), {
      log: record(T0 - 8 * 60_000, 0),
      mtime: Math.floor((T0 - 8 * 60_000) / 1000),
    });
    await watch.tick();
    await watch.tick();
    expect(watch.lateOf(tabId).size).toBe(0);
    expect(TestBed.inject(ToastCenter).toasts()).toEqual([
      expect.objectContaining({ message: '« backup.sh » est en pause', key: `cron-paused:${tabId}:${SCRIPT}` }),
    ]);
  });

  it('sweeps a past one-shot task from a fresh read, keeping the other lines', async () => {
    const once = `5 12 10 5 * ${taskCommand(SCRIPT, LOG, { once: T0 - 400_000 })}`;
    const { server, watch } = await watching(`MAILTO=x\r\n${once}\n`);
    server.crontab = `MAILTO=x\r\n# added meanwhile\n${once}\n`;
    await watch.tick();
    expect(server.writes).toEqual(['MAILTO=x\r\n# added meanwhile\n']);
    expect(
      TestBed.inject(ActivityJournal)
        .entries()
        .find((entry) => entry.kind === 'script'),
    ).toMatchObject({ detail: 'rendez-vous honoré, tâche retirée' });
  });

  it('calls nothing while the window is hidden', async () => {
    const { host, watch } = await watching(daily('* * * * *'));
    const before = host.calls.length;
    const visibility = vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
    vi.advanceTimersByTime(3 * WATCH_TICK_MS);
    await watch.tick();
    expect(host.calls.length).toBe(before);
    visibility.mockRestore();
  });
});

import { afterEach, describe, expect, it, vi } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { RUNS_WRITE_DELAY_MS, RunHistory, parseStoredRuns } from './run-history';
import { waitForState } from '../../testing/wait-for-state';
import { ScriptRuns } from './script-runs';
import { ROOT, SCRIPT, watching } from './tornel-test-kit';

// The fake host's tab is on ana@h:22, connection "#1".
const KEY = 'velmar:tornel-runs:ana@h:22';
const event = (name: string, payload: object) => window.__velmarEvent!(name, payload);
const stored = () => JSON.parse(localStorage.getItem(KEY) ?? 'null') as Record<string, unknown>[] | null;

afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
});

describe('stored runs', () => {
  it('keeps entries with a script path as past runs, a missing end read as a stop, and unreadable text as none', () => {
    const text = JSON.stringify([
      { id: 'run-3', scriptPath: `${ROOT}/a.sh`, name: 'a.sh -v', startedAt: 5, text: 'ok', code: 0, rehearsal: true },
      { id: 'past:run-2', scriptPath: `${ROOT}/b.sh`, startedAt: 4 },
      { id: 'run-1', name: 'no path' },
      'garbage',
    ]);
    expect(parseStoredRuns(text, 's2')).toEqual([
      {
        id: 'past:run-3',
        sessionId: 's2',
        scriptPath: `${ROOT}/a.sh`,
        name: 'a.sh -v',
        startedAt: 5,
        text: 'ok',
        cancelled: false,
        rehearsal: true,
        code: 0,
      },
      {
        id: 'past:run-2',
        sessionId: 's2',
        scriptPath: `${ROOT}/b.sh`,
        name: 'b.sh',
        startedAt: 4,
        text: '',
        cancelled: true,
        rehearsal: false,
        code: 130,
      },
    ]);
    for (const unreadable of ['{', '{"a":1}', 'null']) expect(parseStoredRuns(unreadable, 's1')).toEqual([]);
  });
});

describe('RunHistory', () => {
  it('restores the server’s runs at start, then writes the finished ones 400 ms after the last change', async () => {
    localStorage.setItem(
      KEY,
      JSON.stringify([{ id: 'run-7', scriptPath: SCRIPT, name: 'backup.sh', startedAt: 1, text: 'old', code: 3 }]),
    );
    const { session } = await watching('');
    const runs = TestBed.inject(ScriptRuns);
    await Promise.resolve(); // the run events' listeners are registered
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    TestBed.inject(RunHistory);
    TestBed.tick();
    expect(runs.of(session.id).map((run) => [run.id, run.code, run.text])).toEqual([['past:run-7', 3, 'old']]);
    // Twenty-one runs end; the oldest stored one falls off, the running one is never written.
    for (let n = 1; n <= 21; n++) {
      await runs.start(session, `${ROOT}/s${n}.sh`, ROOT);
      event('script:data', { id: `run-${n}`, data: btoa('x'.repeat(5000)) });
      event('script:done', { id: `run-${n}`, code: 0, cancelled: false });
    }
    await runs.start(session, `${ROOT}/still.sh`, ROOT);
    TestBed.tick();
    vi.advanceTimersByTime(RUNS_WRITE_DELAY_MS - 1);
    expect(stored()?.map((run) => run['id'])).toEqual(['run-7']);
    vi.advanceTimersByTime(1);
    const written = stored()!;
    expect(written).toHaveLength(20);
    expect(written.map((run) => run['scriptPath'])).toEqual(
      Array.from({ length: 20 }, (_, i) => `${ROOT}/s${21 - i}.sh`),
    );
    expect(written.every((run) => run['text'] === 'x'.repeat(4096))).toBe(true);
  });

  it('writes at once when the focused server goes, and gives its runs back when it returns', async () => {
    const { session } = await watching('');
    const runs = TestBed.inject(ScriptRuns);
    await Promise.resolve();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    TestBed.inject(RunHistory);
    TestBed.tick();
    await runs.start(session, SCRIPT, ROOT);
    event('script:done', { id: 'run-1', code: 4, cancelled: false });
    TestBed.tick();
    expect(stored()).toBeNull();

    await session.remote.disconnect();
    TestBed.tick();
    // No wait: the list is written under the server it belongs to before it goes.
    expect(stored()?.map((run) => [run['id'], run['code']])).toEqual([['run-1', 4]]);
    expect(runs.of(session.id)).toEqual([]);

    await session.remote.connect({ host: 'h', port: 22, user: 'ana', authMethod: 'password', password: 'p' });
    await waitForState(() => {
      TestBed.tick();
      expect(runs.of(session.id).map((run) => [run.id, run.code])).toEqual([['past:run-1', 4]]);
    });
  });
});

import { describe, expect, it, vi } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { ActivityJournal } from '../core/journal/activity-journal';
import { SystemNotifier } from '../core/toasts/system-notifier';
import { ToastCenter } from '../core/toasts/toast-center';
import { ScriptRuns } from './script-runs';
import { ROOT, SCRIPT, watching } from './tornel-test-kit';

async function runs() {
  const setup = await watching('');
  const service = TestBed.inject(ScriptRuns);
  await Promise.resolve(); // the listeners are registered
  const notifier = vi.spyOn(TestBed.inject(SystemNotifier), 'send').mockResolvedValue();
  const scriptEntries = () =>
    TestBed.inject(ActivityJournal)
      .entries()
      .filter((entry) => entry.kind === 'script')
      .map((entry) => [entry.detail, entry.ok])
      .reverse(); // oldest first
  return { ...setup, service, notifier, scriptEntries };
}

const event = (name: string, payload: object) => window.__velmarEvent!(name, payload);
const base64 = (bytes: number[]) => btoa(String.fromCharCode(...bytes));

describe('ScriptRuns', () => {
  it('starts a rehearsal, decodes a character split between chunks, and reports its failure', async () => {
    const { host, service, session, notifier, scriptEntries } = await runs();
    const id = await service.start(session, SCRIPT, ROOT, '  --env staging ', {
      rehearse: true,
      cronPath: '/usr/bin:/bin',
      cronVars: [{ name: 'A', value: '1' }],
    });
    expect(id).toBe('run-1');
    expect(host.callsTo('script_run')[0].args).toMatchObject({
      root: ROOT,
      path: SCRIPT,
      args: '--env staging',
      rehearse: true,
      cronPath: '/usr/bin:/bin',
      cronVars: [['A', '1']],
    });
    expect(service.running(session.id)).toEqual(new Set([SCRIPT]));
    expect(await service.start(session, SCRIPT, ROOT)).toBeNull();
    // "é" arrives as its two bytes in two chunks; output of another run is dropped.
    event('script:data', { id: 'run-1', data: base64([0x63, 0x61, 0x66, 0xc3]) });
    event('script:data', { id: 'run-9', data: base64([0x78]) });
    event('script:data', { id: 'run-1', data: base64([0xa9, 0x0d, 0x0a, 0x62, 0x61, 0x64, 0x0a]) });
    event('script:done', { id: 'run-1', code: 2, cancelled: false });
    expect(service.of(session.id)[0]).toMatchObject({
      name: 'backup.sh --env staging',
      text: 'café\r\nbad\n',
      code: 2,
      rehearsal: true,
      scriptSize: 42,
    });
    expect(scriptEntries()).toEqual([
      ['répétition', true],
      ['code 2', false],
    ]);
    expect(notifier.mock.calls).toEqual([['La répétition de « backup.sh » a échoué (code 2)', 'bad']]);
  });

  it.each<[string, object, number, string, boolean]>([
    ['stopped without a status', { code: null, cancelled: true }, 130, 'arrêté', true],
    ['refused by the server', { code: 126, cancelled: false }, 126, 'code 126', false],
    ['ended well', { code: 0, cancelled: false }, 0, 'code 0', true],
  ])('ends a run %s', async (_label, done, code, detail, ok) => {
    const { service, session, notifier, scriptEntries } = await runs();
    await service.start(session, SCRIPT, ROOT);
    await service.stop(session.id, SCRIPT);
    event('script:done', { id: 'run-1', ...done });
    expect(service.of(session.id)[0].code).toBe(code);
    expect(scriptEntries()[1]).toEqual([detail, ok]);
    const told = notifier.mock.calls.map((c) => c[1]);
    expect(told).toEqual(ok ? [] : ['Le serveur refuse de l’exécuter (droits, ou système de fichiers monté noexec).']);
  });

  it('refuses a fifth run in a session and follows a moved script', async () => {
    const { host, service, session } = await runs();
    for (const n of [1, 2, 3, 4]) await service.start(session, `${ROOT}/s${n}.sh`, ROOT, 'x');
    expect(await service.start(session, `${ROOT}/s5.sh`, ROOT)).toBeNull();
    expect(host.callsTo('script_run')).toHaveLength(4);
    expect(TestBed.inject(ToastCenter).toasts()[0]).toMatchObject({ message: 'Déjà 4 scripts en cours' });
    service.retarget(session.id, `${ROOT}/s1.sh`, `${ROOT}/db/t.sh`);
    expect(service.of(session.id).at(-1)).toMatchObject({ scriptPath: `${ROOT}/db/t.sh`, name: 't.sh x' });
  });
});

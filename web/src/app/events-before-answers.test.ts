// Every command that starts long work answers its id apart from the events carrying it: whatever comes before the
// answer, the first output and even the end, is kept and shown once the answer lands.
import { EnvironmentInjector, createEnvironmentInjector, type Provider } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import { installFakeHost, type CommandAnswer } from '../testing/fake-host';
import { waitForState } from '../testing/wait-for-state';
import { TAB_SESSION_ID } from './core/session-scope';
import { LogTail } from './explorer/logs/log-tail';
import { TerminalShell } from './explorer/terminal/terminal-shell';
import { RemoteSession } from './sessions/remote-session';
import { TabSessions } from './sessions/tab-sessions';
import { PreviewDocs } from './tools/preview/preview-docs';
import { RemoteEditTracker } from './tools/edit/remote-edit-tracker';
import { RemoteSearch } from './tools/search/remote-search';
import { ScriptRuns } from './tornel/script-runs';
import { ROOT, SCRIPT, watching } from './tornel/tornel-test-kit';

/** What a started command shows: its output so far and whether it has ended. */
interface Seen {
  output: string;
  ended: boolean;
}

interface Started {
  /** Starts the command; settles once its answer is handled. */
  start(): Promise<unknown>;
  /** The first output of `id`, and what it shows. */
  output(id: string): void;
  readonly shown: string;
  end(id: string): void;
  /** Another start's event (another tab's, another window's), which must not show. */
  foreign(): void;
  seen(): Seen;
}

/** The start command's answer, held until the test lets it go. */
class HeldAnswer {
  #release: ((id: string) => void) | null = null;
  /** The start's arguments once it was sent. */
  args: Record<string, unknown> | null = null;

  constructor(
    readonly cmd: string,
    readonly shape: (id: string) => unknown,
  ) {}

  readonly answer: CommandAnswer = (cmd, args) => {
    if (cmd !== this.cmd) return undefined;
    this.args = args;
    return new Promise((resolve) => (this.#release = (id) => resolve(this.shape(id))));
  };

  land(id: string): void {
    this.#release!(id);
  }
}

const event = (name: string, payload: unknown) => window.__velmarEvent!(name, payload);
const base64 = (text: string) => btoa(String.fromCharCode(...new TextEncoder().encode(text)));

/** A tab connected over SFTP, with its own instances of `providers`. */
async function tab(held: HeldAnswer, providers: Provider[]): Promise<EnvironmentInjector> {
  installFakeHost((cmd, args) => {
    const answered = held.answer(cmd, args);
    if (answered !== undefined) return answered;
    if (cmd === 'sftp_active_connections') return [];
    if (cmd === 'sftp_connect') return 'u@h:22#1';
    if (cmd.endsWith('list_dir')) return [];
    return null;
  });
  const session = TestBed.inject(TabSessions).ensure();
  const injector = createEnvironmentInjector(
    [RemoteSession, ...providers, { provide: TAB_SESSION_ID, useValue: session.id }],
    TestBed.inject(EnvironmentInjector),
  );
  onTestFinished(() => injector.destroy());
  const remote = injector.get(RemoteSession);
  session.attach(remote, injector);
  await remote.connect({ host: 'h', port: 22, user: 'u', anchor: '/srv' });
  return injector;
}

const listening = () => new Promise((settled) => setTimeout(settled, 0));

const COMMANDS: [string, string, (id: string) => unknown, (held: HeldAnswer) => Promise<Started>][] = [
  [
    'a script run',
    'script_run',
    (id) => id,
    async (held) => {
      const setup = await watching('', { answer: held.answer });
      const runs = TestBed.inject(ScriptRuns);
      await listening();
      const run = () => runs.of(setup.session.id)[0];
      return {
        start: () => runs.start(setup.session, SCRIPT, ROOT),
        output: (id) => event('script:data', { id, data: base64('first') }),
        shown: 'first',
        end: (id) => event('script:done', { id, code: 0, cancelled: false }),
        foreign: () => event('script:done', { id: 'other-id', code: 0, cancelled: false }),
        // Ended, and no longer blocking the script's next run.
        seen: () => ({
          output: run()?.text ?? '',
          ended: run()?.code === 0 && runs.running(setup.session.id).size === 0,
        }),
      };
    },
  ],
  [
    'a live tail',
    'tail_open',
    (id) => id,
    async (held) => {
      const tail = (await tab(held, [LogTail])).get(LogTail);
      await listening();
      return {
        start: () => tail.open('/var/log/app.log'),
        output: (id) => event('tail:data', { id, data: base64('first\n') }),
        shown: 'first',
        end: (id) => event('tail:closed', { id }),
        foreign: () => event('tail:data', { id: 'other-id', data: base64('theirs\n') }),
        seen: () => ({
          output: tail
            .lines()
            .map((line) => line.text)
            .join(''),
          ended: !tail.running(),
        }),
      };
    },
  ],
  [
    'a terminal',
    'shell_open',
    (id) => id,
    async (held) => {
      installFakeHost((cmd, args) => held.answer(cmd, args) ?? null);
      const shell = TestBed.inject(TerminalShell);
      await listening();
      let output = '';
      let ended = false;
      let index = 0;
      const decoder = new TextDecoder();
      return {
        start: () =>
          shell.open(
            'u@h:22#1',
            80,
            24,
            (bytes) => (output += decoder.decode(bytes, { stream: true })),
            () => (ended = true),
          ),
        // The output has its own channel, named in the call itself.
        output: () => {
          const channel = Number(String(held.args!['output']).split(':')[1]);
          window.__velmarChannel!(channel, index++, { bytes: base64('first') } as never);
        },
        shown: 'first',
        end: (id) => event('term:closed', { id }),
        foreign: () => event('term:closed', { id: 'other-id' }),
        seen: () => ({ output, ended }),
      };
    },
  ],
  [
    'an external edit',
    'edit_open',
    (id) => ({ id, localPath: '/cache/edits/app.conf' }),
    async (held) => {
      const tracker = (await tab(held, [RemoteEditTracker])).get(RemoteEditTracker);
      await listening();
      const row = () => tracker.sessions()[0];
      return {
        start: () => tracker.start('/srv/app.conf', 'app.conf'),
        // An editor that saves at once: its first upload is told before the open's answer, then one fails.
        output: (id) => event('edit:synced', { id }),
        shown: 'synced',
        end: (id) => event('edit:error', { id, message: 'Envoi impossible : disque plein' }),
        foreign: () => event('edit:error', { id: 'other-id', message: 'autre' }),
        seen: () => ({
          output: typeof row()?.lastSync === 'number' ? 'synced' : '',
          ended: row()?.status === 'error' && row()?.error === 'Envoi impossible : disque plein',
        }),
      };
    },
  ],
  [
    'a search',
    'search_start',
    (id) => id,
    async (held) => {
      const search = (await tab(held, [PreviewDocs, RemoteSearch])).get(RemoteSearch);
      await listening();
      search.query.set('needle');
      return {
        start: () => search.start(),
        output: (id) =>
          event('search:hit', { id, hits: [{ path: '/srv/first', line: null, text: null, isDir: false }] }),
        shown: 'first',
        end: (id) => event('search:done', { id, total: 1, reason: 'complete' }),
        foreign: () =>
          event('search:hit', {
            id: 'other-id',
            hits: [{ path: '/srv/theirs', line: null, text: null, isDir: false }],
          }),
        seen: () => ({
          output: search
            .hits()
            .map((hit) => hit.path.slice('/srv/'.length))
            .join(''),
          ended: !search.running() && search.doneReason() === 'complete',
        }),
      };
    },
  ],
];

afterEach(() => {
  sessionStorage.clear();
  vi.useRealTimers();
});

describe.each(COMMANDS)('%s', (_name, cmd, shape, make) => {
  it.each([
    ['its first output', false],
    ['its end', true],
  ])('keeps what came before its answer, which came after %s', async (_when, endFirst) => {
    const held = new HeldAnswer(cmd, shape);
    const started = await make(held);
    vi.useFakeTimers({ toFake: ['Date'] });
    const done = started.start();
    await waitForState(() => expect(held.args).not.toBeNull());
    started.foreign();
    started.output('id-1');
    if (endFirst) started.end('id-1');
    // A slow answer: the held events wait for it.
    vi.advanceTimersByTime(30_000);
    held.land('id-1');
    await done;
    expect(started.seen()).toEqual({ output: started.shown, ended: endFirst });
    if (!endFirst) {
      started.end('id-1');
      expect(started.seen().ended).toBe(true);
    }
  });
});

import { describe, expect, it } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { TAB_SESSION_ID } from '../../core/session-scope';
import { RemoteSession } from '../../sessions/remote-session';
import { installFakeHost, type CommandAnswer, type FakeHost } from '../../../testing/fake-host';
import { waitForState } from '../../../testing/wait-for-state';
import { LogTail, TAIL_KEPT_LINES } from './log-tail';

const ID = 'u@h:22#1';

interface Setup {
  host: FakeHost;
  tail: LogTail;
}

async function following(answer: CommandAnswer = (cmd) => (cmd === 'tail_open' ? 'tail-0' : null)): Promise<Setup> {
  const host = installFakeHost((cmd, args) => {
    if (cmd === 'sftp_active_connections') return [];
    if (cmd === 'sftp_connect') return ID;
    if (cmd.endsWith('_list_dir')) return [];
    return answer(cmd, args);
  });
  TestBed.configureTestingModule({ providers: [RemoteSession, LogTail, { provide: TAB_SESSION_ID, useValue: 's1' }] });
  await TestBed.inject(RemoteSession).connect({
    host: 'h',
    port: 22,
    user: 'u',
    authMethod: 'password',
    password: 'p',
  });
  const tail = TestBed.inject(LogTail);
  await Promise.resolve(); // the listeners are registered
  return { host, tail };
}

function bytesToBase64(bytes: Uint8Array): string {
  return btoa(String.fromCharCode(...bytes));
}

function data(id: string, bytes: Uint8Array | string): void {
  const raw = typeof bytes === 'string' ? new TextEncoder().encode(bytes) : bytes;
  window.__velmarEvent!('tail:data', { id, data: bytesToBase64(raw) });
}

const texts = (tail: LogTail) => tail.lines().map((line) => line.text);

describe('LogTail', () => {
  it('opens with the last 200 lines and splits the stream into lines', async () => {
    const { host, tail } = await following();
    await tail.open('/var/log/app.log');
    expect(host.callsTo('tail_open')).toEqual([
      { cmd: 'tail_open', args: { connectionId: ID, path: '/var/log/app.log', lines: 200 } },
    ]);
    expect(tail.running()).toBe(true);
    // "é" is cut between its two bytes, and a line between two events.
    data('tail-0', new Uint8Array([0x61, 0x0a, 0x63, 0x61, 0x66, 0xc3]));
    data('tail-0', new Uint8Array([0xa9, 0x20, 0x6f, 0x6b, 0x0a, 0x70]));
    expect(texts(tail)).toEqual(['a', 'café ok']);
    data('tail-1', 'not ours\n');
    data('tail-0', 'artial\n');
    expect(texts(tail)).toEqual(['a', 'café ok', 'partial']);
  });

  it('waits for the end of a line longer than one event', async () => {
    const { tail } = await following();
    await tail.open('/l');
    const piece = 'x'.repeat(40_000);
    for (let i = 0; i < 3; i++) data('tail-0', piece);
    expect(tail.lines()).toEqual([]);
    data('tail-0', 'end\n');
    expect(texts(tail)).toEqual([piece.repeat(3) + 'end']);
  });

  it(`keeps the last ${TAIL_KEPT_LINES} lines, numbered as they came`, async () => {
    const { tail } = await following();
    await tail.open('/l');
    const lines = Array.from({ length: 2500 }, (_, i) => `line ${i + 1}`);
    data('tail-0', lines.slice(0, 1200).join('\n') + '\n');
    data('tail-0', lines.slice(1200).join('\n') + '\n');
    expect(tail.lines().length).toBe(2000);
    expect(tail.lines()[0]).toEqual({ seq: 501, text: 'line 501' });
    expect(tail.lines()[1999]).toEqual({ seq: 2500, text: 'line 2500' });
  });

  it('closes an answer that comes after the follow was stopped or replaced', async () => {
    const answers: ((id: string) => void)[] = [];
    const { host, tail } = await following((cmd) => {
      if (cmd === 'tail_open') return new Promise<string>((resolve) => answers.push(resolve));
      return null;
    });
    const first = tail.open('/a.log');
    await waitForState(() => answers.length === 1);
    const second = tail.open('/b.log');
    await waitForState(() => answers.length === 2);
    // The second tail's output beats its answer: it is kept until the answer names it.
    data('tail-8', 'early\n');
    answers[0]('tail-7');
    await first;
    await waitForState(() => host.callsTo('tail_close').length === 1);
    expect(host.callsTo('tail_close')[0].args).toEqual({ tailId: 'tail-7' });
    answers[1]('tail-8');
    await second;
    expect(tail.path()).toBe('/b.log');
    expect(tail.running()).toBe(true);
    expect(texts(tail)).toEqual(['early']);

    const third = tail.open('/c.log');
    await waitForState(() => answers.length === 3);
    tail.close();
    answers[2]('tail-9');
    await third;
    expect(host.callsTo('tail_close').map((call) => call.args)).toEqual([
      { tailId: 'tail-7' },
      { tailId: 'tail-8' },
      { tailId: 'tail-9' },
    ]);
    expect(tail.running()).toBe(false);
  });

  it('stops on the server’s end, keeps the lines when stopped and starts over when resumed', async () => {
    let opened = 0;
    const { host, tail } = await following((cmd) => (cmd === 'tail_open' ? `tail-${opened++}` : null));
    await tail.open('/l');
    data('tail-0', 'one\n');
    window.__velmarEvent!('tail:closed', { id: 'tail-0', data: '' });
    expect(tail.running()).toBe(false);
    expect(texts(tail)).toEqual(['one']);
    tail.close();
    expect(host.callsTo('tail_close')).toEqual([]); // the server had ended it
    await tail.open('/l');
    expect(tail.lines()).toEqual([]);
    expect(tail.running()).toBe(true);
    tail.clear();
    expect(host.callsTo('tail_close').map((call) => call.args)).toEqual([{ tailId: 'tail-1' }]);
    expect(tail.path()).toBeNull();
  });

  it('shows the server’s refusal, and needs an SSH session', async () => {
    const { tail } = await following((cmd) => {
      if (cmd === 'tail_open') throw 'Ouverture du canal impossible : refusé';
      return null;
    });
    await tail.open('/l');
    expect(tail.error()).toBe('Ouverture du canal impossible : refusé');
    expect(tail.running()).toBe(false);
  });

  it('refuses to follow without a connection that carries a shell', async () => {
    const host = installFakeHost(() => []);
    TestBed.configureTestingModule({
      providers: [RemoteSession, LogTail, { provide: TAB_SESSION_ID, useValue: 's1' }],
    });
    const tail = TestBed.inject(LogTail);
    await tail.open('/l');
    expect(tail.error()).toBe('Le suivi de logs exige une session SSH (SFTP).');
    expect(host.callsTo('tail_open')).toEqual([]);
  });
});

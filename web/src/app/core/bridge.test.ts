import { afterEach, describe, expect, it, vi } from 'vitest';
import { Channel, emit, emitTo, firstChannelId, invoke, listen, type BridgeEvent, type UnlistenFn } from './bridge';
import { errorText } from './errors';
import { installFakeHost } from '../../testing/fake-host';

describe('invoke', () => {
  it('sends the command with its arguments and resolves with the value', async () => {
    const host = installFakeHost((cmd, args) => (cmd === 'sftp_list_dir' ? [{ name: args['remotePath'] }] : null));

    await expect(invoke('sftp_list_dir', { connectionId: 'c1', remotePath: '/srv' })).resolves.toEqual([
      { name: '/srv' },
    ]);
    expect(host.calls).toEqual([{ cmd: 'sftp_list_dir', args: { connectionId: 'c1', remotePath: '/srv' } }]);
  });

  it('sends an empty object without arguments and resolves with null without a value', async () => {
    const host = installFakeHost(() => undefined);

    await expect(invoke('clip_clear')).resolves.toBeNull();
    expect(host.calls).toEqual([{ cmd: 'clip_clear', args: {} }]);
  });

  it('rejects with the plain error text, which errorText decodes', async () => {
    installFakeHost(() => {
      throw 'VELMAR_ERR:mkdir\u001fPermission denied';
    });

    const rejection = await invoke('sftp_mkdir', { path: '/x' }).catch((error: unknown) => error);
    expect(rejection).toBe('VELMAR_ERR:mkdir\u001fPermission denied');
    expect(errorText(rejection, (key) => (key === 'errors.mkdir' ? 'Création impossible' : undefined))).toBe(
      'Création impossible : Permission denied',
    );
  });

  it('rejects with a text naming the command when the host is absent', async () => {
    const rejection = await invoke('plugin:app|version').catch((error: unknown) => error);
    expect(typeof rejection).toBe('string');
    expect(rejection).toContain('Pont natif indisponible');
    expect(rejection).toContain('plugin:app|version');
  });

  it('turns a failing handler and a malformed answer into texts', async () => {
    window.webkit = { messageHandlers: { ipc: { postMessage: () => Promise.reject(new Error('vue fermée')) } } };
    await expect(invoke('a')).rejects.toBe('Appel de « a » impossible : vue fermée');

    window.webkit = { messageHandlers: { ipc: { postMessage: () => Promise.resolve('bonjour') } } };
    await expect(invoke('b')).rejects.toBe('Réponse mal formée pour « b »');

    window.webkit = { messageHandlers: { ipc: { postMessage: () => Promise.resolve({ ok: false, error: 42 }) } } };
    await expect(invoke('c')).rejects.toBe('42');
  });

  it('passes a channel as its marker text', async () => {
    const host = installFakeHost();
    const channel = new Channel<string>();

    await invoke('shell_open', { connectionId: 'c1', output: channel });
    expect(host.calls[0].args).toEqual({ connectionId: 'c1', output: `__CHANNEL__:${channel.id}` });
  });
});

describe('Channel', () => {
  const send = (channel: { id: number }, index: number, packet: unknown) =>
    window.__velmarChannel!(channel.id, index, packet as never);

  it('numbers channels from a page counter that a later load starts above', () => {
    const first = new Channel();
    const second = new Channel();
    expect(second.id).toBe(first.id + 1);
    expect(Number.isSafeInteger(firstChannelId(Date.now() + 100 * 365 * 86_400_000, 0.9999))).toBe(true);
    // A load a millisecond later starts above 1,023 channels of this one, whatever the random parts.
    expect(firstChannelId(1_765_000_000_001, 0)).toBeGreaterThan(firstChannelId(1_765_000_000_000, 0.9999));
    // The module was loaded after this process started.
    expect(first.id).toBeGreaterThan(firstChannelId(performance.timeOrigin - 1, 0.9999));
  });

  it('hands byte packets over as bytes, in order', () => {
    const seen: Uint8Array[] = [];
    const channel = new Channel<Uint8Array>((message) => seen.push(message));

    send(channel, 1, { bytes: btoa('\x1b[0m') });
    send(channel, 0, { bytes: btoa(String.fromCharCode(0, 255, 10)) });
    send(channel, 2, { bytes: 'not base64!' });
    send(channel, 3, { end: true });
    expect(seen.map((bytes) => [...bytes])).toEqual([[0, 255, 10], [27, 91, 48, 109], []]);
    expect(channel.ended).toBe(true);
  });

  it('hands messages over in index order, holding early ones and dropping repeats', () => {
    const seen: string[] = [];
    const channel = new Channel<string>((message) => seen.push(message));

    send(channel, 2, { message: 'c' });
    send(channel, 1, { message: 'b' });
    expect(seen).toEqual([]);
    send(channel, 0, { message: 'a' });
    send(channel, 1, { message: 'b again' });
    send(channel, 3, { message: 'd' });
    expect(seen).toEqual(['a', 'b', 'c', 'd']);
  });

  it('keeps delivering after the handler throws', () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
    const seen: number[] = [];
    const channel = new Channel<number>((message) => {
      seen.push(message);
      if (message === 1) throw new Error('boom');
    });

    for (const index of [0, 1, 2]) send(channel, index, { message: index });
    expect(seen).toEqual([0, 1, 2]);
    expect(consoleError).toHaveBeenCalledOnce();
  });

  it('ends only once every earlier message was delivered, then ignores the rest', () => {
    const seen: string[] = [];
    const channel = new Channel<string>((message) => seen.push(message));

    send(channel, 0, { message: 'a' });
    send(channel, 3, { end: true });
    send(channel, 2, { message: 'c' });
    expect(channel.ended).toBe(false);
    send(channel, 1, { message: 'b' });
    expect(seen).toEqual(['a', 'b', 'c']);
    expect(channel.ended).toBe(true);

    send(channel, 4, { message: 'late' });
    expect(seen).toEqual(['a', 'b', 'c']);
  });

  it('ignores packets for unknown channels and malformed packets', () => {
    const seen: unknown[] = [];
    const channel = new Channel((message) => seen.push(message));

    expect(() => window.__velmarChannel!(channel.id + 1000, 0, { message: 'x' })).not.toThrow();
    send(channel, 0, null);
    send(channel, 0, { end: false });
    send(channel, -1, { message: 'negative' });
    send(channel, 0, { message: null });
    expect(seen).toEqual([null]);
  });
});

describe('events', () => {
  const unlistens: UnlistenFn[] = [];
  afterEach(() => unlistens.splice(0).forEach((unlisten) => unlisten()));

  it('hands each handler the event with its payload until it unlistens', async () => {
    const first: BridgeEvent<unknown>[] = [];
    const second: unknown[] = [];
    const unlistenFirst = await listen('connection:lost', (event) => first.push(event));
    unlistens.push(unlistenFirst, await listen('connection:lost', ({ payload }) => second.push(payload)));

    window.__velmarEvent!('connection:lost', { connectionId: 'c1' });
    window.__velmarEvent!('term:closed', { id: 't1' });
    unlistenFirst();
    unlistenFirst();
    window.__velmarEvent!('connection:lost', { connectionId: 'c2' });

    expect(first).toEqual([{ event: 'connection:lost', payload: { connectionId: 'c1' } }]);
    expect(second).toEqual([{ connectionId: 'c1' }, { connectionId: 'c2' }]);
  });

  it('counts the same function listened twice as two registrations', async () => {
    const seen: unknown[] = [];
    const handler = ({ payload }: BridgeEvent<unknown>) => seen.push(payload);
    const unlisten = await listen('clipboard:changed', handler);
    unlistens.push(await listen('clipboard:changed', handler));

    unlisten();
    window.__velmarEvent!('clipboard:changed', 1);
    expect(seen).toEqual([1]);
  });

  it('reaches the other handlers when one throws', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const seen: unknown[] = [];
    unlistens.push(
      await listen('search:hit', () => {
        throw new Error('boom');
      }),
      await listen('search:hit', ({ payload }) => seen.push(payload)),
    );

    window.__velmarEvent!('search:hit', 'x');
    expect(seen).toEqual(['x']);
  });

  it('emits through the shell and ignores emission failures', async () => {
    const host = installFakeHost((cmd) => {
      if (cmd === 'plugin:event|emit_to') throw 'fenêtre inconnue';
      return null;
    });

    await emit('flotte:config-changed', { origin: 'main' });
    await expect(emitTo('w9', 'flotte:drop', { x: 1 })).resolves.toBeUndefined();
    expect(host.calls).toEqual([
      { cmd: 'plugin:event|emit', args: { event: 'flotte:config-changed', payload: { origin: 'main' } } },
      { cmd: 'plugin:event|emit_to', args: { target: 'w9', event: 'flotte:drop', payload: { x: 1 } } },
    ]);

    delete window.webkit;
    await expect(emit('flotte:modules-changed', { origin: 'main' })).resolves.toBeUndefined();
  });
});

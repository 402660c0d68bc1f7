import { afterEach, describe, expect, it } from 'vitest';
import type { UnlistenFn } from './bridge';
import { announce, announceDirChanged, onAnnounced, onDirChanged, type DirChangedPayload } from './cross-window';
import { installFakeHost } from '../../testing/fake-host';

// A host that, like the real one, delivers every emission to every window, the sender included.
function installEchoingHost(label: string) {
  return installFakeHost((cmd, args) => {
    if (cmd === 'plugin:event|emit') window.__velmarEvent!(args['event'] as string, args['payload']);
    return null;
  }, label);
}

describe('cross-window events', () => {
  const unlistens: UnlistenFn[] = [];
  afterEach(() => unlistens.splice(0).forEach((unlisten) => unlisten()));

  it('carry the sender label and are dropped by the sender', async () => {
    const host = installEchoingHost('w2');
    const heard: string[] = [];
    unlistens.push(await onAnnounced('flotte:profiles-changed', ({ origin }) => heard.push(origin)));

    await announce('flotte:profiles-changed');
    expect(host.calls[0]).toEqual({
      cmd: 'plugin:event|emit',
      args: { event: 'flotte:profiles-changed', payload: { origin: 'w2' } },
    });
    expect(heard).toEqual([]);

    window.__velmarEvent!('flotte:profiles-changed', { origin: 'main' });
    window.__velmarEvent!('flotte:profiles-changed', { nothing: true });
    window.__velmarEvent!('flotte:modules-changed', { origin: 'main' });
    expect(heard).toEqual(['main']);
  });

  it('drop folder changes only from the listening tab session itself', async () => {
    installEchoingHost('main');
    const heardByS1: DirChangedPayload[] = [];
    const heardByS2: DirChangedPayload[] = [];
    unlistens.push(
      await onDirChanged('s1', (payload) => heardByS1.push(payload)),
      await onDirChanged('s2', (payload) => heardByS2.push(payload)),
    );

    await announceDirChanged('s1', 'sftp:alice@srv:22', '/var/www');
    window.__velmarEvent!('flotte:dir-changed', { server: 'sftp:alice@srv:22', dir: '/tmp', origin: 'w2:s1' });
    window.__velmarEvent!('flotte:dir-changed', { server: 'sftp:alice@srv:22', origin: 'w2:s1' });

    expect(heardByS1).toEqual([{ server: 'sftp:alice@srv:22', dir: '/tmp', origin: 'w2:s1' }]);
    expect(heardByS2).toEqual([
      { server: 'sftp:alice@srv:22', dir: '/var/www', origin: 'main:s1' },
      { server: 'sftp:alice@srv:22', dir: '/tmp', origin: 'w2:s1' },
    ]);
  });
});

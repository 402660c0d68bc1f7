import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { WindowConfigSync } from './window-config-sync';
import { SettingsStore } from './settings/settings-store';
import { SETTINGS_KEY } from './settings/settings-record';
import { installFakeHost } from '../../testing/fake-host';

describe('WindowConfigSync', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function start(label = 'main') {
    // Like the real host, an emission reaches every window, the sender included.
    const host = installFakeHost((cmd, args) => {
      if (cmd === 'plugin:event|emit') window.__velmarEvent!(args['event'] as string, args['payload']);
      return null;
    }, label);
    TestBed.inject(WindowConfigSync).start();
    TestBed.tick();
    const announced = () => host.callsTo('plugin:event|emit').map((call) => call.args);
    return { store: TestBed.inject(SettingsStore), announced };
  }

  it('announces settings changes 80 ms after the last one, and nothing at start', async () => {
    const { store, announced } = start('w2');
    vi.advanceTimersByTime(500);
    expect(announced()).toEqual([]);

    store.update({ showHidden: true });
    TestBed.tick();
    vi.advanceTimersByTime(50);
    store.update({ trashDays: 2 });
    TestBed.tick();
    vi.advanceTimersByTime(79);
    expect(announced()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(announced()).toEqual([{ event: 'flotte:config-changed', payload: { origin: 'w2' } }]);
  });

  it('reloads when another window announces, and ignores its own announcements', async () => {
    const { store } = start('main');
    await vi.advanceTimersByTimeAsync(0);
    localStorage.setItem(SETTINGS_KEY, JSON.stringify({ idleMinutes: 45 }));

    window.__velmarEvent!('flotte:config-changed', { origin: 'main' });
    expect(store.idleMinutes()).toBe(15);
    window.__velmarEvent!('flotte:config-changed', { origin: 'w3' });
    expect(store.idleMinutes()).toBe(45);
  });
});

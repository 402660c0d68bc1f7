import { describe, expect, it, vi } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { SettingsStore } from './settings-store';
import { DEFAULT_SETTINGS, SETTINGS_KEY } from './settings-record';
import { StorageFailureToast } from '../toasts/storage-failure-toast';
import { ToastCenter } from '../toasts/toast-center';
import { installFakeHost } from '../../../testing/fake-host';

const storedRecord = () => JSON.parse(localStorage.getItem(SETTINGS_KEY) ?? 'null');
const idleCalls = (host: ReturnType<typeof installFakeHost>) =>
  host.callsTo('set_idle_timeout').map((call) => (call.args as { minutes: number }).minutes);

describe('SettingsStore', () => {
  it('writes the defaults on first start and sends the idle time-out', () => {
    const host = installFakeHost();
    const store = TestBed.inject(SettingsStore);

    expect(store.settings()).toEqual(DEFAULT_SETTINGS);
    expect(storedRecord()).toEqual(DEFAULT_SETTINGS);
    expect(idleCalls(host)).toEqual([15]);
  });

  it('stores every change and sends the idle time-out only when it changes', () => {
    const host = installFakeHost();
    const store = TestBed.inject(SettingsStore);

    store.update({ showHidden: true });
    expect(storedRecord().showHidden).toBe(true);
    expect(store.showHidden()).toBe(true);
    store.update({ idleMinutes: 30 });
    store.update({ idleMinutes: 30 });
    expect(idleCalls(host)).toEqual([15, 30]);
  });

  it('sends a stored odd idle value as a whole number the back end takes', () => {
    localStorage.setItem(SETTINGS_KEY, JSON.stringify({ idleMinutes: 1e6 }));
    const host = installFakeHost();
    TestBed.inject(SettingsStore);
    expect(idleCalls(host)).toEqual([240]);
  });

  it('keeps working when the back end does not know set_idle_timeout', async () => {
    installFakeHost((cmd) => {
      if (cmd === 'set_idle_timeout') throw 'Command set_idle_timeout not found';
      return null;
    });
    const store = TestBed.inject(SettingsStore);
    store.update({ idleMinutes: 5 });
    await new Promise((resolve) => setTimeout(resolve));
    expect(store.idleMinutes()).toBe(5);
  });

  it('reloads another window’s change only when it differs, and passes a new idle value on', () => {
    const host = installFakeHost();
    const store = TestBed.inject(SettingsStore);
    const before = store.settings();

    store.reloadFromStorage();
    expect(store.settings()).toBe(before);

    // Another window wrote its record.
    localStorage.setItem(SETTINGS_KEY, JSON.stringify({ ...DEFAULT_SETTINGS, idleMinutes: 60, lang: 'en' }));
    store.reloadFromStorage();
    expect(store.idleMinutes()).toBe(60);
    expect(store.lang()).toBe('en');
    expect(idleCalls(host)).toEqual([15, 60]);
  });

  it('turns a full storage into one toast instead of an exception', async () => {
    installFakeHost();
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('quota', 'QuotaExceededError');
    });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    TestBed.inject(StorageFailureToast);
    const store = TestBed.inject(SettingsStore);
    store.update({ showHidden: true });
    store.update({ trashDays: 3 });
    await Promise.resolve();
    TestBed.tick();

    expect(setItem).toHaveBeenCalledTimes(3);
    expect(store.trashDays()).toBe(3);
    const toasts = TestBed.inject(ToastCenter).toasts();
    expect(toasts).toHaveLength(1);
    expect(toasts[0]).toMatchObject({ kind: 'error', key: 'storage-full', detail: SETTINGS_KEY });
    expect(toasts[0].message).toBe('Stockage local plein : les derniers changements n’ont pas pu être enregistrés.');
  });

  it('keeps the panel flag per window and out of storage', () => {
    installFakeHost();
    const store = TestBed.inject(SettingsStore);
    store.openPanel();
    expect(store.panelOpen()).toBe(true);
    expect(storedRecord()).not.toHaveProperty('panelOpen');
    store.closePanel();
    expect(store.panelOpen()).toBe(false);
  });
});

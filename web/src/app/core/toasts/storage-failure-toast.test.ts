import { beforeEach, describe, expect, it, vi } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { PageStorage } from '../storage/page-storage';
import { StorageFailureToast } from './storage-failure-toast';
import { ToastCenter } from './toast-center';
import { installFakeHost } from '../../../testing/fake-host';

const FULL = 'Stockage local plein : les derniers changements n’ont pas pu être enregistrés.';

describe('failed local storage writes', () => {
  beforeEach(() => {
    installFakeHost();
    // Only the keys of these tests are refused; the settings the dictionary needs are stored as usual.
    const setItem = Storage.prototype.setItem;
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, key, value) {
      if (key.startsWith('velmar:full-')) throw new DOMException('quota', 'QuotaExceededError');
      setItem.call(this, key, value);
    });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
  });

  const shown = () =>
    TestBed.inject(ToastCenter)
      .toasts()
      .map((toast) => [toast.kind, toast.message, toast.detail, toast.key]);

  it('make one toast per turn naming every key, and a later failure replaces it', async () => {
    TestBed.inject(StorageFailureToast);
    const storage = TestBed.inject(PageStorage);
    expect(storage.write('velmar:full-a', '1')).toBe(false);
    expect(storage.write('velmar:full-b', '2')).toBe(false);
    expect(storage.write('velmar:full-a', '3')).toBe(false);
    await Promise.resolve();
    TestBed.tick();
    expect(shown()).toEqual([['error', FULL, 'velmar:full-a, velmar:full-b', 'storage-full']]);

    expect(storage.write('velmar:full-c', '4')).toBe(false);
    TestBed.tick();
    expect(shown()).toEqual([['error', FULL, 'velmar:full-c', 'storage-full']]);
  });

  it('are reported even when they came before the toast was set up', () => {
    TestBed.inject(PageStorage).write('velmar:full-early', '1');
    TestBed.inject(StorageFailureToast);
    TestBed.tick();
    expect(shown()).toEqual([['error', FULL, 'velmar:full-early', 'storage-full']]);
  });

  it('leave nothing that runs once the window’s services are gone', async () => {
    TestBed.inject(StorageFailureToast);
    const storage = TestBed.inject(PageStorage);
    storage.write('velmar:full-last', '1');
    TestBed.resetTestingModule();
    // The turn ends after the injector is destroyed: nothing may reach for it then.
    await Promise.resolve();
    await new Promise((resolve) => setTimeout(resolve));
    expect(storage.lastFailure()).toEqual({ keys: ['velmar:full-last'] });
  });
});

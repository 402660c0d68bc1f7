import { describe, expect, it } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { WindowBootService } from './window-boot';
import { installFakeHost } from '../../testing/fake-host';

describe('WindowBootService', () => {
  it('asks once, with its label, in an extra window', async () => {
    const host = installFakeHost((cmd) => (cmd === 'window_boot_profile' ? 'p-42' : null), 'w2');

    const boot = TestBed.inject(WindowBootService);
    expect(boot.settled()).toBe(false);
    await expect(boot.answer).resolves.toBe('p-42');
    TestBed.inject(WindowBootService);

    expect(host.callsTo('window_boot_profile')).toEqual([{ cmd: 'window_boot_profile', args: { label: 'w2' } }]);
    expect(boot.profileId()).toBe('p-42');
    expect(boot.settled()).toBe(true);
  });

  it('never asks in the main window', async () => {
    const host = installFakeHost(() => 'p-42', 'main');

    const boot = TestBed.inject(WindowBootService);
    await boot.answer;
    expect(host.calls).toEqual([]);
    expect(boot.settled()).toBe(true);
    expect(boot.profileId()).toBeNull();
  });

  it('settles without a profile when the call fails', async () => {
    installFakeHost(() => {
      throw 'label requis';
    }, 'w5');

    const boot = TestBed.inject(WindowBootService);
    await expect(boot.answer).resolves.toBeNull();
    expect(boot.settled()).toBe(true);
  });
});

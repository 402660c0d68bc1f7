import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ToastCenter } from '../../core/toasts/toast-center';
import { installFakeHost, removeFakeHost } from '../../../testing/fake-host';
import { LOCAL_PROGRESS_DELAY_MS, LocalWorkProgress } from './local-work-progress';

const toasts = () => TestBed.inject(ToastCenter).toasts();

function progress(id: string, entries: number, bytes: number) {
  window.__velmarEvent!('local:progress', { id, entries, entriesTotal: 6, bytes, bytesTotal: 3 * 1024 * 1024 });
}

/** A piece of work the test ends by hand, with the id it was given. */
function pending() {
  let finish!: (value: string) => void;
  let fail!: (error: unknown) => void;
  let given = '';
  const work = (id: string) => {
    given = id;
    return new Promise<string>((resolve, reject) => {
      finish = resolve;
      fail = reject;
    });
  };
  return { work, id: () => given, finish: (value: string) => finish(value), fail: (error: unknown) => fail(error) };
}

afterEach(() => {
  vi.useRealTimers();
  removeFakeHost();
  TestBed.resetTestingModule();
});

describe('LocalWorkProgress', () => {
  it('shows nothing for quick work, then a line that follows its own events once the work lasts', async () => {
    vi.useFakeTimers();
    installFakeHost();
    const job = pending();
    const running = TestBed.inject(LocalWorkProgress).run('copy', 'photos', job.work);
    await vi.advanceTimersByTimeAsync(0);
    expect(job.id()).toMatch(/^local-/);
    progress(job.id(), 0, 0);
    expect(toasts()).toEqual([]);

    await vi.advanceTimersByTimeAsync(LOCAL_PROGRESS_DELAY_MS);
    expect(toasts()).toMatchObject([
      { kind: 'info', sticky: true, message: 'Copie de « photos » : 0 o sur 3.0 Mo (0 sur 6 éléments)' },
    ]);
    progress('someone-else', 5, 5);
    progress(job.id(), 3, 1024 * 1024);
    expect(toasts()).toHaveLength(1);
    expect(toasts()[0]!.message).toBe('Copie de « photos » : 1.0 Mo sur 3.0 Mo (3 sur 6 éléments)');

    job.finish('done');
    expect(await running).toBe('done');
    expect(toasts()).toEqual([]);
    // Events after the end reach nobody.
    progress(job.id(), 6, 3 * 1024 * 1024);
    expect(toasts()).toEqual([]);
  });

  it('stops a copy through the transfers cancel under its id; a removal has no stop button', async () => {
    vi.useFakeTimers();
    const host = installFakeHost();
    const copy = pending();
    const copying = TestBed.inject(LocalWorkProgress).run('copy', 'big.iso', copy.work);
    await vi.advanceTimersByTimeAsync(LOCAL_PROGRESS_DELAY_MS);
    progress(copy.id(), 1, 10);
    const stop = toasts()[0]!.action!;
    expect(stop.label).toBe('Arrêter');
    stop.run();
    await vi.advanceTimersByTimeAsync(0);
    expect(host.callsTo('sftp_transfer_cancel').map((call) => call.args)).toEqual([{ transferId: copy.id() }]);
    copy.fail('VELMAR_CANCELLED');
    await expect(copying).rejects.toBe('VELMAR_CANCELLED');
    expect(toasts()).toEqual([]);

    const removal = pending();
    const removing = TestBed.inject(LocalWorkProgress).run('remove', 'old', removal.work);
    await vi.advanceTimersByTimeAsync(LOCAL_PROGRESS_DELAY_MS);
    progress(removal.id(), 2, 0);
    expect(toasts()).toMatchObject([{ message: 'Suppression de « old » : 2 sur 6 éléments' }]);
    expect(toasts()[0]!.action).toBeUndefined();
    expect(removal.id()).not.toBe(copy.id());
    removal.finish('gone');
    await removing;
    expect(toasts()).toEqual([]);
  });
});

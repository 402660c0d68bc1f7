import { describe, expect, it } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { Injector, runInInjectionContext } from '@angular/core';
import { BatchProgress, injectBatchProgress, type BatchTexts } from './batch-progress';
import { ToastCenter } from '../toasts/toast-center';
import { TAB_SESSION_ID } from '../session-scope';

const texts: BatchTexts = {
  working: 'Suppression…',
  counting: (done, total) => `${done} / ${total}`,
  stop: 'Arrêter',
};

describe('BatchProgress', () => {
  const setUp = () => ({
    toasts: TestBed.inject(ToastCenter),
    batch: TestBed.runInInjectionContext(() => injectBatchProgress('delete')),
  });

  it('shows the plain working line without stop below ten items', async () => {
    const { toasts, batch } = setUp();
    const seen: unknown[] = [];
    await batch.run(9, texts, async (itemDone) => {
      for (let i = 0; i < 9; i++) itemDone();
      seen.push(toasts.toasts()[0]);
    });
    expect(seen[0]).toMatchObject({ key: 'batch:delete:s1', message: 'Suppression…', sticky: true });
    expect(seen[0]).not.toHaveProperty('action');
    expect(toasts.toasts()).toEqual([]);
  });

  it('counts from ten items on and stops when asked', async () => {
    const { toasts, batch } = setUp();
    const lines: string[] = [];
    const result = await batch.run(10, texts, async (itemDone, stopRequested) => {
      let done = 0;
      for (; done < 10 && !stopRequested(); done++) {
        lines.push(toasts.toasts()[0].message);
        if (done === 3) toasts.toasts()[0].action!.run();
        itemDone();
      }
      return done;
    });
    expect(lines).toEqual(['0 / 10', '1 / 10', '2 / 10', '3 / 10']);
    expect(result).toBe(4);
    expect(batch.interrupted()).toBe(true);
    expect(batch.busy()).toBe(false);
    expect(toasts.toasts()).toEqual([]);
  });

  it('refuses a second run while one is active, and cleans up after a failure', async () => {
    const { batch } = setUp();
    let release!: () => void;
    const first = batch.run(2, texts, () => new Promise<void>((resolve) => (release = resolve)));
    let ran = false;
    await expect(batch.run(1, texts, () => (ran = true))).resolves.toBe('busy');
    expect(ran).toBe(false);
    release();
    await first;

    await expect(batch.run(1, texts, () => Promise.reject('échec'))).rejects.toBe('échec');
    expect(batch.busy()).toBe(false);
  });

  it('keys its toast by the tab session it serves', () => {
    const injector = Injector.create({
      providers: [{ provide: TAB_SESSION_ID, useValue: 's3' }],
      parent: TestBed.inject(Injector),
    });
    const batch = runInInjectionContext(injector, () => injectBatchProgress('paste'));
    expect(batch).toBeInstanceOf(BatchProgress);
    expect(batch.key).toBe('batch:paste:s3');
  });
});

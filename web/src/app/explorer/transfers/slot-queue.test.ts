import { describe, expect, it } from 'vitest';
import { SlotQueue } from './slot-queue';
import { remoteFsFor } from '../../sessions/sftp-fs';
import { slotCount } from './transfer-slots';

describe('slotCount', () => {
  it.each<[string, 'sftp' | 'ftp' | 'ftps', number, number]>([
    ['SFTP takes the setting', 'sftp', 4, 4],
    ['SFTP is capped at 8', 'sftp', 12, 8],
    ['SFTP runs at least 1', 'sftp', 0, 1],
    ['a fraction is rounded', 'sftp', 2.6, 3],
    ['no number gives 1', 'sftp', Number.NaN, 1],
    ['FTP runs one at a time', 'ftp', 8, 1],
    ['FTPS runs one at a time', 'ftps', 8, 1],
  ])('%s', (_case, protocol, setting, slots) => {
    expect(slotCount(remoteFsFor(protocol).can.transferSlots, setting)).toBe(slots);
  });
});

/** A body that ends when the test says so. */
function gate(): { body: () => Promise<boolean>; open: (ok: boolean) => void; started: () => boolean } {
  let open!: (ok: boolean) => void;
  let started = false;
  const done = new Promise<boolean>((resolve) => (open = resolve));
  return {
    body: () => {
      started = true;
      return done;
    },
    open,
    started: () => started,
  };
}

describe('SlotQueue', () => {
  it('starts in arrival order within the slots, and reads the number of slots again each time it looks for work', async () => {
    let slots = 1;
    const startedIds: string[] = [];
    const queue = new SlotQueue(
      () => slots,
      (id) => startedIds.push(id),
    );
    const [a, b, c] = [gate(), gate(), gate()];
    const results = [queue.add('a', a.body), queue.add('b', b.body), queue.add('c', c.body)];
    expect(startedIds).toEqual(['a']);
    expect(queue.isWaiting('b')).toBe(true);

    slots = 3;
    a.open(true);
    expect(await results[0]).toBe(true);
    expect(startedIds).toEqual(['a', 'b', 'c']);
    expect(queue.running).toBe(2);

    b.open(false);
    c.open(true);
    expect(await Promise.all(results.slice(1))).toEqual([false, true]);
    expect(queue.running).toBe(0);
  });

  it('drops a waiting item with false, leaves a running one alone, and frees the slot of a body that throws', async () => {
    const queue = new SlotQueue(() => 1);
    const running = gate();
    const first = queue.add('run', running.body);
    const waiting = queue.add('wait', () => Promise.resolve(true));
    expect(queue.drop('run')).toBe(false);
    expect(queue.drop('wait')).toBe(true);
    expect(await waiting).toBe(false);
    expect(queue.drop('wait')).toBe(false);

    const afterThrow = gate();
    const thrown = queue.add('throws', () => Promise.reject(new Error('boom')));
    const next = queue.add('next', afterThrow.body);
    running.open(true);
    expect(await first).toBe(true);
    expect(await thrown).toBe(false);
    expect(afterThrow.started()).toBe(true);
    afterThrow.open(true);
    expect(await next).toBe(true);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ACK_AFTER_MS, ACK_AT_BYTES, AckBatcher } from './ack-batcher';

describe('AckBatcher', () => {
  let sent: [string, number][];
  let batcher: AckBatcher;

  beforeEach(() => {
    vi.useFakeTimers();
    sent = [];
    batcher = new AckBatcher((id, bytes) => sent.push([id, bytes]));
  });
  afterEach(() => {
    batcher.dispose();
    vi.useRealTimers();
  });

  it('acknowledges at once from 131,072 bytes, else 50 ms after the first byte', () => {
    const g = batcher.restart();
    batcher.opened(g, 't1');
    batcher.acknowledge(g, ACK_AT_BYTES - 1);
    expect(sent).toEqual([]);
    batcher.acknowledge(g, 1);
    expect(sent).toEqual([['t1', ACK_AT_BYTES]]);

    batcher.acknowledge(g, 10);
    vi.advanceTimersByTime(ACK_AFTER_MS / 2);
    batcher.acknowledge(g, 5); // the timer started with the first byte goes on
    vi.advanceTimersByTime(ACK_AFTER_MS / 2 - 1);
    expect(sent).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(sent).toEqual([
      ['t1', ACK_AT_BYTES],
      ['t1', 15],
    ]);
    vi.advanceTimersByTime(10 * ACK_AFTER_MS);
    expect(sent).toHaveLength(2);
  });

  it('keeps what was parsed before the terminal id and sends it right after the id', () => {
    const g = batcher.restart();
    batcher.acknowledge(g, 300);
    vi.advanceTimersByTime(ACK_AFTER_MS);
    expect(sent).toEqual([]);
    batcher.opened(g, 't2');
    expect(sent).toEqual([['t2', 300]]);
  });

  it('drops the output and the answers of an older shell', () => {
    const old = batcher.restart();
    batcher.opened(old, 't1');
    batcher.acknowledge(old, 40);
    const g = batcher.restart();
    vi.advanceTimersByTime(ACK_AFTER_MS);
    batcher.acknowledge(old, ACK_AT_BYTES);
    batcher.opened(old, 't1');
    expect(sent).toEqual([]);
    batcher.opened(g, 't3');
    batcher.acknowledge(g, 7);
    vi.advanceTimersByTime(ACK_AFTER_MS);
    expect(sent).toEqual([['t3', 7]]);
    expect(batcher.unacked).toBe(0);
  });
});

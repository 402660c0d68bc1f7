import { afterEach, describe, expect, it, vi } from 'vitest';
import { EARLY_HELD_MAX, EARLY_HELD_MS, EarlyEvents } from './early-events';

afterEach(() => vi.useRealTimers());

describe('EarlyEvents', () => {
  it('hands each waiting start its own events in order, and holds nothing once no start waits', () => {
    const early = new EarlyEvents<string>();
    early.hold('a', 'before any start');
    const first = early.wait();
    const second = early.wait();
    early.hold('a', 'a1');
    early.hold('b', 'b1');
    early.hold('a', 'a2');
    expect(first.claim('a')).toEqual(['a1', 'a2']);
    early.hold('b', 'b2');
    expect(second.claim('b')).toEqual(['b1', 'b2']);
    // Nobody waits: another window's event is not kept, and a cancelled wait ends the same way.
    early.hold('c', 'c1');
    const third = early.wait();
    third.cancel();
    third.cancel();
    expect(early.wait().claim('c')).toEqual([]);
  });

  it('lets go of an event held past its time, and of the oldest past the count', () => {
    vi.useFakeTimers();
    const early = new EarlyEvents<number>();
    const waiting = early.wait();
    early.hold('old', 0);
    vi.advanceTimersByTime(EARLY_HELD_MS + 1);
    for (let n = 1; n <= EARLY_HELD_MAX + 1; n++) early.hold('x', n);
    expect(early.wait().claim('old')).toEqual([]);
    const kept = waiting.claim('x');
    expect(kept).toHaveLength(EARLY_HELD_MAX);
    expect([kept[0], kept.at(-1)]).toEqual([2, EARLY_HELD_MAX + 1]);
  });
});

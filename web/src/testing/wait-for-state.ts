// vi.waitFor gives up after one second, which a busy 2-core machine can spend between two turns of the page.
import { vi } from 'vitest';

const STATE_WAIT_MS = 60_000;

/** Retries the check until it passes; only a test that is really stuck reaches the limit. */
export function waitForState<T>(check: () => T | Promise<T>): Promise<T> {
  return vi.waitFor(check, { timeout: STATE_WAIT_MS, interval: 10 });
}

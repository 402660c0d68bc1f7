// Bytes per second of a running transfer.

/** Nothing is said before half a second has passed: the first readings would only be noise. */
export const SPEED_SETTLE_MS = 500;

/** round(bytes moved in this run ÷ seconds since it started), or 0 before half a second. */
export function transferSpeed(bytesThisRun: number, elapsedMs: number): number {
  if (elapsedMs <= SPEED_SETTLE_MS) return 0;
  return Math.max(0, Math.round(bytesThisRun / (elapsedMs / 1000)));
}

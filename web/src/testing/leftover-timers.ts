// Real timers and frames a test leaves pending would fire in a later test, or after the file's environment is gone
// (no localStorage, a destroyed injector), at a moment that depends on the machine's load. Each test's leftovers
// are cancelled once its services are destroyed, so nothing a test queued outlives it.
type Cancel = () => void;

const pending = new Map<unknown, Cancel>();

function track<Handle, Args extends unknown[]>(
  start: (run: (...args: Args) => void, ...rest: never[]) => Handle,
  stop: (handle: Handle) => void,
  repeats: boolean,
): [(run: unknown, ...rest: unknown[]) => Handle, (handle: Handle) => void] {
  const started = (run: unknown, ...rest: unknown[]): Handle => {
    const handle: Handle = (start as (...all: unknown[]) => Handle)(
      (...args: Args) => {
        if (!repeats) pending.delete(handle);
        if (typeof run === 'function') run(...args);
      },
      ...rest,
    );
    pending.set(handle, () => stop(handle));
    return handle;
  };
  const stopped = (handle: Handle): void => {
    pending.delete(handle);
    stop(handle);
  };
  return [started, stopped];
}

/** Replaces the global timer functions by tracking ones; call once, before any test. */
export function trackTimers(): void {
  const scope = globalThis as unknown as Record<string, unknown>;
  const pairs: [string, string, boolean][] = [
    ['setTimeout', 'clearTimeout', false],
    ['setInterval', 'clearInterval', true],
    ['requestAnimationFrame', 'cancelAnimationFrame', false],
  ];
  for (const [startName, stopName, repeats] of pairs) {
    const start = scope[startName];
    const stop = scope[stopName];
    if (typeof start !== 'function' || typeof stop !== 'function') continue;
    const [started, stopped] = track(start.bind(globalThis), stop.bind(globalThis), repeats);
    scope[startName] = started;
    scope[stopName] = stopped;
  }
}

/** Cancels every tracked timer and frame still pending. */
export function cancelLeftoverTimers(): void {
  const cancels = [...pending.values()];
  pending.clear();
  for (const cancel of cancels) cancel();
}

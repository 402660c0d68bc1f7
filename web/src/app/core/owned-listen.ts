// Listening to a back-end event for as long as the owner (component, per-tab service) lives.
import { DestroyRef, inject } from '@angular/core';
import { listen, type EventHandler } from './bridge';

/**
 * Registers the handler and drops it when the owner is destroyed, also when that happens before the registration
 * was confirmed. Call it in an injection context, or pass the owner's DestroyRef.
 */
export function listenWhileAlive<T>(event: string, handler: EventHandler<T>, owner = inject(DestroyRef)): void {
  let unlisten: (() => void) | null = null;
  let destroyed = false;
  owner.onDestroy(() => {
    destroyed = true;
    unlisten?.();
  });
  listen<T>(event, handler).then(
    (stop) => {
      if (destroyed) stop();
      else unlisten = stop;
    },
    () => {
      // A failed registration leaves nothing to drop.
    },
  );
}

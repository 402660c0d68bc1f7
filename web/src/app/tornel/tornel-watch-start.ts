// Scheduled scripts are watched in every window, Tornel open or not; the watch comes in its own chunk, started by
// the window's configuration rather than a component, so nothing is still loading when a component's test ends.
import { DestroyRef, EnvironmentInjector, inject, provideEnvironmentInitializer } from '@angular/core';

export function provideTornelWatch() {
  return provideEnvironmentInitializer(() => {
    const injector = inject(EnvironmentInjector);
    let alive = true;
    inject(DestroyRef).onDestroy(() => (alive = false));
    void import('./tornel-watch').then(({ TornelWatch }) => {
      if (alive) injector.get(TornelWatch);
    });
  });
}

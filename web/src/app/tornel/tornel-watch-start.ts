// Scheduled scripts are watched in every window, Tornel open or not; the watch and the stored run history come in
// their own chunks, started by the window's configuration rather than a component, so nothing is still loading when
// a component's test ends.
import { DestroyRef, EnvironmentInjector, inject, provideEnvironmentInitializer } from '@angular/core';

export function provideTornelWatch() {
  return provideEnvironmentInitializer(() => {
    const injector = inject(EnvironmentInjector);
    let alive = true;
    inject(DestroyRef).onDestroy(() => (alive = false));
    void Promise.all([import('./tornel-watch'), import('./run-history')]).then(([{ TornelWatch }, { RunHistory }]) => {
      if (!alive) return;
      injector.get(TornelWatch);
      // The runs made by hand come back from storage at start, Tornel open or not.
      injector.get(RunHistory);
    });
  });
}

// The number the transfers tab shows: transfers queued or running across all sessions. The transfer queue provides
// it; until then the tab reads its plain label.
import { InjectionToken, signal, type Signal } from '@angular/core';

export const ACTIVE_TRANSFER_COUNT = new InjectionToken<Signal<number>>('ACTIVE_TRANSFER_COUNT', {
  providedIn: 'root',
  factory: () => signal(0).asReadonly(),
});

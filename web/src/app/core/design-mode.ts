// The seam through which the look's design mode reaches the core: the settings open it, and the window
// configuration sync stays quiet while it is open. Without the look, design mode is absent.
import { InjectionToken, signal, type Signal } from '@angular/core';

export interface DesignMode {
  /** False when no design mode is provided: its entry stays inactive. */
  readonly available: boolean;
  readonly open: Signal<boolean>;
  start(): void;
}

export const DESIGN_MODE = new InjectionToken<DesignMode>('DESIGN_MODE', {
  providedIn: 'root',
  factory: () => ({ available: false, open: signal(false).asReadonly(), start: () => {} }),
});

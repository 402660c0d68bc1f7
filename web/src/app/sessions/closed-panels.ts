// The panels the status bar offers to reopen. The dock knows them, a floor above: it provides them through this token,
// and without a dock there is nothing to reopen.
import { InjectionToken, signal, type Signal } from '@angular/core';

export interface ClosedPanel {
  readonly id: string;
  readonly icon: string;
  /** The panel's name in the language in use. */
  readonly name: string;
}

export interface ClosedPanels {
  /** Closed panels that exist and apply to the focused tab, in the dock's order. */
  readonly list: Signal<readonly ClosedPanel[]>;
  /** Opens the panel again in the dock of the screen shown. */
  reopen(id: string): void;
}

export const CLOSED_PANELS = new InjectionToken<ClosedPanels>('CLOSED_PANELS', {
  providedIn: 'root',
  factory: () => ({ list: signal([]).asReadonly(), reopen: () => {} }),
});

// The seam through which the modules area draws the settings' modules tab: core never imports it. Without it, the
// tab says modules are not available.
import { InjectionToken, type Type } from '@angular/core';

export const SETTINGS_MODULES_TAB = new InjectionToken<(() => Promise<Type<unknown>>) | null>('SETTINGS_MODULES_TAB', {
  providedIn: 'root',
  factory: () => null,
});

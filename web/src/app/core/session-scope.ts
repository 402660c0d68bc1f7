// Which tab session the injecting code belongs to. The window's root has none; the tab host provides its session's
// id to everything under it, so journal entries and batch toasts are stamped with the right tab.
import { InjectionToken } from '@angular/core';

export const TAB_SESSION_ID = new InjectionToken<string | null>('TAB_SESSION_ID', {
  providedIn: 'root',
  factory: () => null,
});

// The dock the dock components draw: the explorer's unless a screen provides its own (the Tornel screen does).
import { InjectionToken, inject } from '@angular/core';
import { DockLayout, type DockService } from './dock-service';

export const DOCK = new InjectionToken<DockService>('DOCK', {
  providedIn: 'root',
  factory: () => inject(DockLayout),
});

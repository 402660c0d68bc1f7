// The display's frames as the drag services use them: one place to swap them for a hand-driven clock in tests.
import { InjectionToken } from '@angular/core';

export interface AnimationFrames {
  /** Runs the work at the next frame; the number returned cancels it. */
  request(run: () => void): number;
  cancel(handle: number): void;
}

export const browserFrames: AnimationFrames = {
  request: (run) => requestAnimationFrame(run),
  cancel: (handle) => cancelAnimationFrame(handle),
};

export const ANIMATION_FRAMES = new InjectionToken<AnimationFrames>('ANIMATION_FRAMES', {
  providedIn: 'root',
  factory: () => browserFrames,
});

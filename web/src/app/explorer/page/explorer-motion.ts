// The explorer's short motions: a cut when a second tab joins the first side by side, a switch when the shown tabs
// change, a swap on a panel that opens. Nothing moves when the system asks for reduced motion.
import { Injector, afterEveryRender, afterNextRender, effect, untracked, type Signal } from '@angular/core';

export type ExplorerMotion = 'cut' | 'switch' | 'swap';

export interface ShownState {
  readonly sessions: readonly string[];
  readonly panels: readonly string[];
}

export const CUT_MS = 600;
const SWITCH_MS = 220;
const SWAP_MS = 260;

/** What a change of the shown tabs or open panels plays, the first reason found winning. */
export function motionBetween(before: ShownState, after: ShownState): ExplorerMotion | null {
  if (before.sessions.length < 2 && after.sessions.length === 2) return 'cut';
  const sameSessions =
    before.sessions.length === after.sessions.length && before.sessions.every((id, at) => after.sessions[at] === id);
  if (!sameSessions) return 'switch';
  return after.panels.some((panel) => !before.panels.includes(panel)) ? 'swap' : null;
}

/** The panels that a swap plays on. */
export function newlyOpen(before: ShownState, after: ShownState): string[] {
  return after.panels.filter((panel) => !before.panels.includes(panel));
}

// Opacity and colour only: nothing moves under the pointer, so a press during a motion lands where it aims.
const FRAMES: Record<ExplorerMotion, { keyframes: Keyframe[]; duration: number; easing: string }> = {
  cut: {
    keyframes: [
      { opacity: 1, filter: 'none' },
      { opacity: 0.45, filter: 'saturate(0.4)', offset: 0.35 },
      { opacity: 1, filter: 'none' },
    ],
    duration: CUT_MS,
    easing: 'ease-in-out',
  },
  switch: {
    keyframes: [{ opacity: 0.35 }, { opacity: 1 }],
    duration: SWITCH_MS,
    easing: 'ease-out',
  },
  swap: {
    keyframes: [{ opacity: 0.2 }, { opacity: 1 }],
    duration: SWAP_MS,
    easing: 'ease-out',
  },
};

export function prefersReducedMotion(): boolean {
  return globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches === true;
}

/**
 * Plays the motions on the dock element while the caller's injector lives. The first state plays nothing: a page
 * that opens is not a change. A panel is built a moment after it opens, so its swap waits for its element.
 */
export function playExplorerMotions(
  dock: () => HTMLElement | null,
  shown: Signal<ShownState>,
  injector: Injector,
  reducedMotion: () => boolean = prefersReducedMotion,
): void {
  let before: ShownState | null = null;
  const awaitingSwap = new Set<string>();
  effect(
    () => {
      const after = shown();
      const previous = before;
      before = after;
      for (const panel of awaitingSwap) if (!after.panels.includes(panel)) awaitingSwap.delete(panel);
      if (previous === null) return;
      const motion = motionBetween(previous, after);
      if (motion === null || untracked(reducedMotion)) return;
      if (motion === 'swap') {
        for (const panel of newlyOpen(previous, after)) awaitingSwap.add(panel);
        return;
      }
      afterNextRender({ write: () => play(dock(), motion) }, { injector });
    },
    { injector },
  );
  afterEveryRender(
    {
      write: () => {
        const root = awaitingSwap.size > 0 ? dock() : null;
        if (!root) return;
        for (const panel of [...awaitingSwap]) {
          const targets = [...root.querySelectorAll<HTMLElement>(`[data-dock-panel="${panel}"]`)];
          if (targets.length === 0) continue;
          awaitingSwap.delete(panel);
          for (const target of targets) play(target, 'swap');
        }
      },
    },
    { injector },
  );
}

function play(target: HTMLElement | null, motion: ExplorerMotion): void {
  const { keyframes, ...timing } = FRAMES[motion];
  target?.animate?.(keyframes, timing);
}

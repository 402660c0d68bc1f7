// The welcome played once per page load in the main window: dark, lit, a greeting, then the mark flies to the
// header. Any key, press or hiding of the page ends it at once.
import { signal } from '@angular/core';

export type IntroPhase = 'dark' | 'lit' | 'greeting' | 'flying' | 'ready';

export const INTRO_TIMES = { greeting: 850, flying: 2350, ready: 3010, guard: 4500, startBy: 400 } as const;

let playedThisLoad = false;

/** The dictionary key of the greeting: the morning one from 5:00 to 17:59, the evening one otherwise. */
export function greetingKeyFor(hour: number, name: string | null): string {
  const word = hour >= 5 && hour < 18 ? 'morning' : 'evening';
  return `connect.greeting.${word}${name ? 'Name' : ''}`;
}

/** The last component of a home folder, first letter upper-cased; null when there is none. */
export function userNameFromHome(home: unknown): string | null {
  if (typeof home !== 'string') return null;
  const last = home
    .split('/')
    .filter((part) => part !== '')
    .at(-1);
  return last ? last.charAt(0).toUpperCase() + last.slice(1) : null;
}

export class ConnectIntro {
  readonly #phase = signal<IntroPhase>('ready');
  readonly #done = signal(true);
  readonly phase = this.#phase.asReadonly();
  readonly done = this.#done.asReadonly();
  #timers: ReturnType<typeof setTimeout>[] = [];
  #started = false;
  readonly #end = () => this.finish(true);

  /** Plays in the main window on the first visit of the page load, unless motion is unwelcome. */
  constructor(
    private readonly isMain: boolean,
    private readonly reducedMotion: boolean,
  ) {
    if (!isMain || playedThisLoad) return;
    playedThisLoad = true;
    this.#phase.set('dark');
    this.#done.set(false);
    this.#timers.push(setTimeout(() => (this.#started ? undefined : this.finish(true)), INTRO_TIMES.startBy));
  }

  /** Called after the first render. */
  start(document: Document): void {
    if (this.#done() || this.#started) return;
    this.#started = true;
    if (this.reducedMotion || document.hidden) {
      this.finish(true);
      return;
    }
    for (const name of ['pointerdown', 'keydown', 'visibilitychange']) document.addEventListener(name, this.#end);
    this.#document = document;
    requestAnimationFrame(() => this.#phase.set(this.#done() ? 'ready' : 'lit'));
    this.#at(INTRO_TIMES.greeting, () => this.#phase.set('greeting'));
    this.#at(INTRO_TIMES.flying, () => this.#phase.set('flying'));
    this.#at(INTRO_TIMES.ready, () => this.finish(false));
    this.#at(INTRO_TIMES.guard, () => this.finish(true));
  }

  #document: Document | null = null;

  finish(early: boolean): void {
    if (this.#done()) return;
    for (const timer of this.#timers) clearTimeout(timer);
    this.#timers = [];
    for (const name of ['pointerdown', 'keydown', 'visibilitychange'])
      this.#document?.removeEventListener(name, this.#end);
    this.#phase.set('ready');
    if (early) {
      this.#done.set(true);
      return;
    }
    // Two frames or 150 ms, whichever is first, so the last transition is painted before the page takes over.
    let marked = false;
    const mark = () => {
      if (!marked) this.#done.set(true);
      marked = true;
    };
    requestAnimationFrame(() => requestAnimationFrame(mark));
    setTimeout(mark, 150);
  }

  destroy(): void {
    this.finish(true);
  }

  #at(ms: number, step: () => void): void {
    this.#timers.push(setTimeout(step, ms));
  }
}

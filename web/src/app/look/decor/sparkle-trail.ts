// The unicorn accent's trail: a sparkle for every 22 px the pointer travels, each drifting, falling a little and
// fading out. Kept apart from the canvas so that its rules can be checked without drawing.

export const SPARKLE_STEP_PX = 22;
export const MAX_SPARKLES = 34;
export const SPARKLE_COLOURS = ['#f480c1', '#e0559f', '#bd93f9', '#ff9fd6', '#c77dff'] as const;

export interface Sparkle {
  x: number;
  y: number;
  vx: number;
  vy: number;
  size: number;
  life: number;
  decay: number;
  angle: number;
  spin: number;
  colour: string;
}

export class SparkleTrail {
  readonly #random: () => number;
  #sparkles: Sparkle[] = [];
  #last: { x: number; y: number } | null = null;
  #travelled = 0;

  constructor(random: () => number = Math.random) {
    this.#random = random;
  }

  get sparkles(): readonly Sparkle[] {
    return this.#sparkles;
  }

  /** The pointer is at (x, y): one sparkle for every full step travelled since the last one. */
  move(x: number, y: number): void {
    if (this.#last !== null) this.#travelled += Math.hypot(x - this.#last.x, y - this.#last.y);
    this.#last = { x, y };
    while (this.#travelled >= SPARKLE_STEP_PX) {
      this.#travelled -= SPARKLE_STEP_PX;
      if (this.#sparkles.length < MAX_SPARKLES) this.#sparkles.push(this.#spawn(x, y));
    }
  }

  /**
   * Gravity, drag on the sideways drift, spin and fading over `frames` sixtieths of a second; the spent ones leave.
   * Counting time rather than frames keeps the trail's length the same when the window draws slowly.
   */
  step(frames = 1): void {
    const drag = 0.98 ** frames;
    for (const sparkle of this.#sparkles) {
      sparkle.vy += 0.045 * frames;
      sparkle.vx *= drag;
      sparkle.x += sparkle.vx * frames;
      sparkle.y += sparkle.vy * frames;
      sparkle.angle += sparkle.spin * frames;
      sparkle.life -= sparkle.decay * frames;
    }
    this.#sparkles = this.#sparkles.filter((sparkle) => sparkle.life > 0);
  }

  clear(): void {
    this.#sparkles = [];
    this.#last = null;
    this.#travelled = 0;
  }

  #between(min: number, max: number): number {
    return min + this.#random() * (max - min);
  }

  #spawn(x: number, y: number): Sparkle {
    return {
      x: x + this.#between(-6, 6),
      y: y + this.#between(-6, 6),
      vx: this.#between(-0.6, 0.6),
      vy: this.#between(-1.2, -0.3),
      size: this.#between(3.5, 7),
      life: 1,
      decay: this.#between(0.012, 0.024),
      angle: this.#between(0, Math.PI),
      spin: this.#between(-0.08, 0.08),
      colour:
        SPARKLE_COLOURS[Math.min(SPARKLE_COLOURS.length - 1, Math.floor(this.#random() * SPARKLE_COLOURS.length))],
    };
  }
}

/** How opaque a sparkle is drawn. */
export function sparkleOpacity(life: number): number {
  return Math.min(1, 1.3 * life);
}

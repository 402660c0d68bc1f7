// The unicorn accent's sparkles: a canvas over the whole window, blind to the pointer, where a trail follows it.
// Nothing listens or draws unless that accent is current and motion is welcome; drawing stops once the trail is gone.
import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  afterNextRender,
  effect,
  inject,
  viewChild,
} from '@angular/core';
import { ThemeService } from '../theme-service';
import { SparkleTrail, sparkleOpacity, type Sparkle } from './sparkle-trail';

const FRAME_MS = 1000 / 60;
// A sparkle lives at most 84 sixtieths; one long pause ends the trail rather than stepping past it.
const MAX_FRAMES_PER_STEP = 120;

@Component({
  selector: 'app-sparkles',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `<canvas #canvas aria-hidden="true"></canvas>`,
  styles: `
    canvas {
      position: fixed;
      inset: 0;
      width: 100vw;
      height: 100vh;
      z-index: 2147483000;
      pointer-events: none;
    }
  `,
})
export class Sparkles {
  readonly #themes = inject(ThemeService);
  protected readonly canvas = viewChild.required<ElementRef<HTMLCanvasElement>>('canvas');
  readonly #trail = new SparkleTrail();
  #frame: number | null = null;
  #lastFrame: number | null = null;
  #listening = false;
  #ready = false;

  readonly #onMove = (event: PointerEvent) => {
    this.#trail.move(event.clientX, event.clientY);
    if (this.#frame === null && this.#trail.sparkles.length > 0) this.#frame = requestAnimationFrame(this.#loop);
  };

  readonly #onResize = () => this.#fit();

  readonly #loop = (now: number) => {
    const context = this.canvas().nativeElement.getContext('2d');
    const frames = this.#lastFrame === null ? 1 : Math.min(MAX_FRAMES_PER_STEP, (now - this.#lastFrame) / FRAME_MS);
    this.#lastFrame = now;
    this.#trail.step(frames);
    if (context) this.#draw(context);
    this.#frame = this.#trail.sparkles.length > 0 ? requestAnimationFrame(this.#loop) : null;
    if (this.#frame === null) this.#lastFrame = null;
  };

  constructor() {
    afterNextRender(() => {
      this.#ready = true;
      this.#restart();
    });
    effect(() => {
      this.#themes.accent();
      if (this.#ready) this.#restart();
    });
    inject(DestroyRef).onDestroy(() => {
      if (this.#ready) this.#stop();
    });
  }

  #restart(): void {
    this.#stop();
    const still = globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches === true;
    if (this.#themes.accent() !== 'unicorn' || still) return;
    this.#fit();
    window.addEventListener('pointermove', this.#onMove, { passive: true });
    window.addEventListener('resize', this.#onResize);
    this.#listening = true;
  }

  #fit(): void {
    const canvas = this.canvas().nativeElement;
    const ratio = window.devicePixelRatio || 1;
    canvas.width = Math.round(window.innerWidth * ratio);
    canvas.height = Math.round(window.innerHeight * ratio);
    canvas.getContext('2d')?.setTransform(ratio, 0, 0, ratio, 0, 0);
  }

  #draw(context: CanvasRenderingContext2D): void {
    context.clearRect(0, 0, window.innerWidth, window.innerHeight);
    for (const sparkle of this.#trail.sparkles) drawSparkle(context, sparkle);
    context.globalAlpha = 1;
  }

  #stop(): void {
    if (this.#frame !== null) cancelAnimationFrame(this.#frame);
    this.#frame = null;
    this.#lastFrame = null;
    if (this.#listening) {
      window.removeEventListener('pointermove', this.#onMove);
      window.removeEventListener('resize', this.#onResize);
      this.#listening = false;
    }
    this.#trail.clear();
    const canvas = this.canvas().nativeElement;
    canvas.getContext('2d')?.clearRect(0, 0, canvas.width, canvas.height);
  }
}

/** A four-pointed star of size × life, turned by its angle. */
function drawSparkle(context: CanvasRenderingContext2D, sparkle: Sparkle): void {
  const outer = sparkle.size * sparkle.life;
  const inner = outer * 0.32;
  context.globalAlpha = sparkleOpacity(sparkle.life);
  context.fillStyle = sparkle.colour;
  context.beginPath();
  for (let point = 0; point < 8; point++) {
    const radius = point % 2 === 0 ? outer : inner;
    const angle = sparkle.angle + (point * Math.PI) / 4;
    const x = sparkle.x + Math.cos(angle) * radius;
    const y = sparkle.y + Math.sin(angle) * radius;
    if (point === 0) context.moveTo(x, y);
    else context.lineTo(x, y);
  }
  context.closePath();
  context.fill();
}

// The stars accent's sky: twinkling stars and now and then a shooting star on a canvas under the interface. It draws
// only while that accent is current and the page is visible; with reduced motion the stars are drawn once and stay.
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

const FRAME_MS = 50;

interface Star {
  x: number;
  y: number;
  r: number;
  phase: number;
  speed: number;
  peak: number;
}

interface ShootingStar {
  x: number;
  y: number;
  vx: number;
  vy: number;
  length: number;
  life: number;
}

const between = (min: number, max: number) => min + Math.random() * (max - min);

export function starCount(width: number, height: number): number {
  return Math.min(220, Math.round((width * height) / 9000));
}

export function nextShootingDelay(): number {
  return 6000 + Math.random() * 12000;
}

@Component({
  selector: 'app-starfield',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `<canvas #canvas aria-hidden="true"></canvas>`,
  styles: `
    canvas {
      position: fixed;
      inset: 0;
      width: 100vw;
      height: 100vh;
      z-index: -1;
      pointer-events: none;
    }
  `,
})
export class Starfield {
  readonly #themes = inject(ThemeService);
  protected readonly canvas = viewChild.required<ElementRef<HTMLCanvasElement>>('canvas');
  #stars: Star[] = [];
  #shooting: ShootingStar[] = [];
  #frame: number | null = null;
  #lastDraw = 0;
  #nextShot = 0;
  #ready = false;

  constructor() {
    const onVisibility = () => this.#restart();
    const onResize = () => this.#restart();
    afterNextRender(() => {
      this.#ready = true;
      document.addEventListener('visibilitychange', onVisibility);
      window.addEventListener('resize', onResize);
      this.#restart();
    });
    effect(() => {
      this.#themes.accent();
      if (this.#ready) this.#restart();
    });
    inject(DestroyRef).onDestroy(() => {
      this.#stop();
      document.removeEventListener('visibilitychange', onVisibility);
      window.removeEventListener('resize', onResize);
    });
  }

  #restart(): void {
    this.#stop();
    const canvas = this.canvas().nativeElement;
    const context = canvas.getContext('2d');
    if (!context) return;
    if (this.#themes.accent() !== 'stars') {
      this.#stars = [];
      this.#shooting = [];
      context.clearRect(0, 0, canvas.width, canvas.height);
      return;
    }
    const ratio = window.devicePixelRatio || 1;
    const width = window.innerWidth;
    const height = window.innerHeight;
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    this.#stars = Array.from({ length: starCount(width, height) }, () => ({
      x: Math.random() * width,
      y: Math.random() * height,
      r: between(0.4, 1.5),
      phase: Math.random() * Math.PI * 2,
      speed: between(0.4, 1.5),
      peak: between(0.05, 0.18),
    }));
    const still = globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches === true;
    if (still || document.hidden) {
      this.#draw(context, width, height);
      return;
    }
    this.#nextShot = performance.now() + nextShootingDelay();
    const loop = (now: number) => {
      this.#frame = requestAnimationFrame(loop);
      if (now - this.#lastDraw < FRAME_MS) return;
      const seconds = this.#lastDraw === 0 ? 0 : (now - this.#lastDraw) / 1000;
      this.#lastDraw = now;
      this.#step(now, seconds, width, height);
      this.#draw(context, width, height);
    };
    this.#frame = requestAnimationFrame(loop);
  }

  #step(now: number, seconds: number, width: number, height: number): void {
    for (const star of this.#stars) star.phase += star.speed * seconds;
    if (now >= this.#nextShot && this.#shooting.length < 2) {
      this.#nextShot = now + nextShootingDelay();
      const speed = between(380, 720);
      const angle = Math.PI / 4 + between(-0.25, 0.25);
      const leftward = Math.random() < 0.5;
      const fromSide = Math.random() < 0.35;
      this.#shooting.push({
        x: fromSide ? (leftward ? width : 0) : Math.random() * width,
        y: fromSide ? Math.random() * (height / 2) : -10,
        vx: Math.cos(angle) * speed * (leftward ? -1 : 1),
        vy: Math.sin(angle) * speed,
        length: between(90, 210),
        life: 1,
      });
    }
    for (const shot of this.#shooting) {
      shot.x += shot.vx * seconds;
      shot.y += shot.vy * seconds;
      shot.life -= 0.5 * seconds;
    }
    this.#shooting = this.#shooting.filter(
      (shot) => shot.life > 0 && shot.x > -300 && shot.x < width + 300 && shot.y < height + 300,
    );
  }

  #draw(context: CanvasRenderingContext2D, width: number, height: number): void {
    context.clearRect(0, 0, width, height);
    for (const star of this.#stars) {
      context.fillStyle = `rgba(226, 235, 255, ${star.peak * (0.55 + 0.45 * Math.sin(star.phase))})`;
      context.beginPath();
      context.arc(star.x, star.y, star.r, 0, Math.PI * 2);
      context.fill();
    }
    context.lineWidth = 1.6;
    context.lineCap = 'round';
    for (const shot of this.#shooting) {
      const speed = Math.hypot(shot.vx, shot.vy) || 1;
      const tailX = shot.x - (shot.vx / speed) * shot.length;
      const tailY = shot.y - (shot.vy / speed) * shot.length;
      const gradient = context.createLinearGradient(shot.x, shot.y, tailX, tailY);
      gradient.addColorStop(0, `rgba(232, 240, 255, ${0.38 * shot.life})`);
      gradient.addColorStop(1, 'rgba(232, 240, 255, 0)');
      context.strokeStyle = gradient;
      context.beginPath();
      context.moveTo(shot.x, shot.y);
      context.lineTo(tailX, tailY);
      context.stroke();
    }
  }

  #stop(): void {
    if (this.#frame !== null) cancelAnimationFrame(this.#frame);
    this.#frame = null;
    this.#lastDraw = 0;
  }
}

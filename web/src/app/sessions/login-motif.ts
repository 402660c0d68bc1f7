// The connect page's motif: a looping clip on black, painted into two canvases at opposite corners with black made
// transparent. Each frame is drawn and converted once, then put into both corners.
import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  afterNextRender,
  inject,
  input,
  viewChildren,
} from '@angular/core';
import { MOTIF_FPS, MOTIF_SIZE, blackToTransparent, drawMotifFrame } from './login-motif-pixels';

const FRAME_MS = 1000 / MOTIF_FPS;

@Component({
  selector: 'app-login-motif',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { 'aria-hidden': 'true', 'data-testid': 'login-motif', '[class.lit]': 'lit()' },
  template: `
    <canvas #corner class="corner start" data-testid="login-motif-canvas"></canvas>
    <canvas #corner class="corner end" data-testid="login-motif-canvas"></canvas>
  `,
  styles: `
    :host {
      position: absolute;
      inset: 0;
      z-index: 0;
      overflow: hidden;
      pointer-events: none;
      opacity: 0;
      transition: opacity 1s ease;
    }
    :host(.lit) {
      opacity: 0.4;
    }
    .corner {
      position: absolute;
      width: min(30vw, 260px);
      aspect-ratio: 1;
    }
    .start {
      top: 0;
      left: 0;
    }
    .end {
      right: 0;
      bottom: 0;
      transform: rotate(180deg);
    }
  `,
})
export class LoginMotif {
  readonly lit = input(false);

  protected readonly corners = viewChildren<ElementRef<HTMLCanvasElement>>('corner');
  #frame: ImageData | null = null;
  #stopped = false;
  #playing = false;
  /** The clip's own clock: it runs only while frames are painted, so a hidden page resumes where it was. */
  #clipMs = 0;
  #lastTick = 0;
  #lastPaint = -Infinity;

  constructor() {
    const resume = (): void => this.#resume();
    const resumeWhenShown = (): void => {
      if (document.visibilityState === 'visible') this.#resume();
    };
    afterNextRender(() => this.#resume());
    window.addEventListener('focus', resume);
    window.addEventListener('pointerdown', resume, true);
    window.addEventListener('keydown', resume, true);
    document.addEventListener('visibilitychange', resumeWhenShown);
    inject(DestroyRef).onDestroy(() => {
      this.#stopped = true;
      window.removeEventListener('focus', resume);
      window.removeEventListener('pointerdown', resume, true);
      window.removeEventListener('keydown', resume, true);
      document.removeEventListener('visibilitychange', resumeWhenShown);
    });
  }

  #resume(): void {
    if (this.#stopped || this.#playing || document.visibilityState !== 'visible') return;
    this.#playing = true;
    this.#lastTick = performance.now();
    requestAnimationFrame((now) => this.#tick(now));
  }

  // Animation frames stop while the page is hidden; the loop then pauses until it is shown, focused or touched.
  #tick(now: number): void {
    if (this.#stopped || document.visibilityState !== 'visible') {
      this.#playing = false;
      return;
    }
    this.#clipMs += Math.max(0, now - this.#lastTick);
    this.#lastTick = now;
    if (this.#clipMs - this.#lastPaint >= FRAME_MS || this.#clipMs < this.#lastPaint) this.#paint();
    requestAnimationFrame((next) => this.#tick(next));
  }

  #paint(): void {
    this.#lastPaint = this.#clipMs;
    const canvases = this.corners().map((corner) => corner.nativeElement);
    // A web view without 2D canvases gets no motif: it is decoration, nothing to report.
    this.#frame ??= canvases[0]?.getContext('2d')?.createImageData(MOTIF_SIZE, MOTIF_SIZE) ?? null;
    if (!this.#frame) return;
    drawMotifFrame(this.#frame.data, this.#clipMs);
    blackToTransparent(this.#frame.data);
    for (const canvas of canvases) {
      if (canvas.width !== MOTIF_SIZE) {
        canvas.width = MOTIF_SIZE;
        canvas.height = MOTIF_SIZE;
      }
      canvas.getContext('2d')?.putImageData(this.#frame, 0, 0);
    }
  }
}

// The connect page's motif: a muted looping clip on black, painted into two canvases at opposite corners with black
// made transparent. The page never shows the video itself; each new frame is converted once and drawn twice.
// WebKitGTK's media player reads no custom scheme, so the clip is fetched and played from a blob of the page's own.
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
import { blackToTransparent } from './login-motif-pixels';

const CLIP = 'assets/animate/items_tornel.mp4';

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
  readonly #video = document.createElement('video');
  readonly #scratch = document.createElement('canvas');
  #stopped = false;
  #paintedTime = -1;
  #clipUrl: string | null = null;

  constructor() {
    const destroyRef = inject(DestroyRef);
    afterNextRender(() => void this.#start());
    const resume = (): void => this.#resume();
    const resumeWhenShown = (): void => {
      if (document.visibilityState === 'visible') this.#resume();
    };
    window.addEventListener('focus', resume);
    window.addEventListener('pointerdown', resume, true);
    window.addEventListener('keydown', resume, true);
    document.addEventListener('visibilitychange', resumeWhenShown);
    destroyRef.onDestroy(() => {
      this.#stopped = true;
      window.removeEventListener('focus', resume);
      window.removeEventListener('pointerdown', resume, true);
      window.removeEventListener('keydown', resume, true);
      document.removeEventListener('visibilitychange', resumeWhenShown);
      this.#video.pause();
      this.#video.removeAttribute('src');
      this.#video.load();
      if (this.#clipUrl) URL.revokeObjectURL(this.#clipUrl);
    });
  }

  async #start(): Promise<void> {
    // Without the clip the corners stay empty: it is decoration, nothing to report.
    const clip = await fetch(CLIP)
      .then((answer) => (answer.ok ? answer.blob() : null))
      .catch(() => null);
    if (this.#stopped || !clip) return;
    this.#clipUrl = URL.createObjectURL(clip);
    const video = this.#video;
    video.muted = true;
    video.loop = true;
    video.playsInline = true;
    video.preload = 'auto';
    video.src = this.#clipUrl;
    this.#schedule();
    this.#resume();
  }

  #resume(): void {
    if (this.#stopped || !this.#clipUrl || !this.#video.paused) return;
    // A refused play (the page hidden, no frame yet) is tried again on the next focus, press or key.
    void this.#video.play().catch(() => undefined);
  }

  // Animation frames rather than the video's frame callback: WebKitGTK does not call that one for a video that is
  // never drawn. Frames stop while the page is hidden; a frame whose clip time has not moved is not redrawn.
  #schedule(): void {
    if (this.#stopped) return;
    requestAnimationFrame(() => {
      if (this.#video.currentTime !== this.#paintedTime) this.#paint();
      this.#schedule();
    });
  }

  #paint(): void {
    const video = this.#video;
    const width = video.videoWidth;
    const height = video.videoHeight;
    if (width === 0 || height === 0 || document.visibilityState !== 'visible') return;
    const scratch = this.#scratch;
    if (scratch.width !== width || scratch.height !== height) {
      scratch.width = width;
      scratch.height = height;
    }
    const source = scratch.getContext('2d', { willReadFrequently: true });
    if (!source) return;
    source.drawImage(video, 0, 0, width, height);
    this.#paintedTime = video.currentTime;
    const frame = source.getImageData(0, 0, width, height);
    blackToTransparent(frame.data);
    for (const corner of this.corners()) {
      const canvas = corner.nativeElement;
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      canvas.getContext('2d')?.putImageData(frame, 0, 0);
    }
  }
}

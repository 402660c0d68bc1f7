// Turning a chosen image into the small square stored in the profile: the picture is zoomed and moved on a stage
// with its safe margin, then drawn on a square of its own and encoded.
import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  afterRenderEffect,
  computed,
  inject,
  input,
  output,
  signal,
  viewChild,
} from '@angular/core';
import { Slider } from '../core/controls/slider';
import { Button } from '../core/forms/button';
import { Modal } from '../core/forms/modal';
import { I18nService } from '../core/i18n/i18n.service';
import {
  LOGO_SIDE,
  SAFE_INSET,
  STAGE_SIDE,
  START_FRAME,
  ZOOM_MAX,
  ZOOM_MIN,
  ZOOM_STEP,
  clampFrame,
  decodeFailure,
  encodeLogo,
  fileRefusal,
  placement,
  zoomWithin,
  type CropFailure,
  type CropFrame,
} from './logo-frame';

@Component({
  selector: 'app-logo-crop',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Modal, Slider, Button],
  template: `
    <app-modal
      class="crop"
      data-testid="logo-crop"
      [title]="t('title')"
      [subtitle]="t('subtitle')"
      (closed)="closed.emit()"
    >
      <div class="stage-frame" [style.width.px]="stageSide" [style.height.px]="stageSide">
        <canvas
          #stage
          class="stage"
          data-testid="logo-crop-stage"
          [class.movable]="ready()"
          [style.width.px]="stageSide"
          [style.height.px]="stageSide"
          (pointerdown)="press($event)"
          (pointermove)="move($event)"
          (pointerup)="release($event)"
          (pointercancel)="release($event)"
        ></canvas>
        <div class="safe" aria-hidden="true" [style.inset.%]="safeInset"></div>
      </div>
      <p class="note">{{ t('margin') }}</p>
      @if (failure(); as key) {
        <p class="error" role="alert" data-testid="logo-crop-error">{{ t(key) }}</p>
      }
      <app-slider
        data-testid="logo-crop-zoom"
        [min]="zoomMin"
        [max]="zoomMax"
        [step]="zoomStep"
        [ariaLabel]="t('zoom')"
        [from]="t('zoomOut')"
        [to]="t('zoomIn')"
        [display]="t('zoomValue', { zoom: frame().zoom })"
        [value]="frame().zoom"
        (valueChange)="zoomTo($event)"
      />
      <div modal-foot class="actions">
        <app-button variant="ghost" data-testid="logo-crop-reset" (click)="reset()">{{ t('reset') }}</app-button>
        <span class="spacer"></span>
        <app-button variant="ghost" (click)="closed.emit()">{{ i18n.t('common.buttons.cancel') }}</app-button>
        <app-button data-testid="logo-crop-apply" [disabled]="!ready()" (click)="apply()">{{ t('apply') }}</app-button>
      </div>
    </app-modal>
  `,
  styles: `
    .crop {
      --modal-z: 116;
    }
    .stage-frame {
      position: relative;
      margin: 0 auto;
      border-radius: var(--radius-md);
      background: repeating-conic-gradient(var(--elev-2) 0 25%, var(--elev-1) 0 50%) 0 0 / 16px 16px;
      overflow: hidden;
    }
    .stage {
      display: block;
      touch-action: none;
    }
    .stage.movable {
      cursor: grab;
    }
    .safe {
      position: absolute;
      border: 1px dashed var(--text-muted);
      pointer-events: none;
    }
    .note {
      margin: var(--space-xs) 0;
      color: var(--text-muted);
      font-size: 12px;
      text-align: center;
    }
    .error {
      margin: 0 0 var(--space-xs);
      color: var(--danger);
    }
    .actions {
      display: flex;
      gap: var(--space-xs);
    }
    .spacer {
      flex: 1;
    }
  `,
})
export class LogoCrop {
  readonly file = input.required<File>();
  readonly applied = output<string>();
  readonly closed = output<void>();

  protected readonly i18n = inject(I18nService);
  protected readonly stageSide = STAGE_SIDE;
  protected readonly safeInset = SAFE_INSET * 100;
  protected readonly zoomMin = ZOOM_MIN;
  protected readonly zoomMax = ZOOM_MAX;
  protected readonly zoomStep = ZOOM_STEP;

  readonly #bitmap = signal<ImageBitmap | null>(null);
  readonly #loading = signal(true);
  protected readonly failure = signal<CropFailure | null>(null);
  protected readonly frame = signal<CropFrame>(START_FRAME);
  protected readonly ready = computed(() => !this.#loading() && this.failure() === null && this.#bitmap() !== null);
  private readonly stage = viewChild.required<ElementRef<HTMLCanvasElement>>('stage');
  #drag: { pointer: number; x: number; y: number } | null = null;

  constructor() {
    let loadedFor: File | null = null;
    afterRenderEffect(() => {
      const file = this.file();
      if (file !== loadedFor) {
        loadedFor = file;
        void this.#load(file);
      }
      this.#paint(this.#bitmap(), this.frame());
    });
    inject(DestroyRef).onDestroy(() => this.#bitmap()?.close());
  }

  protected t(key: string, params?: Record<string, string | number>): string {
    return this.i18n.t(`badge.crop.${key}`, params);
  }

  async #load(file: File): Promise<void> {
    this.#bitmap()?.close();
    this.#bitmap.set(null);
    this.frame.set(START_FRAME);
    this.failure.set(fileRefusal(file));
    if (this.failure() !== null) {
      this.#loading.set(false);
      return;
    }
    this.#loading.set(true);
    try {
      const bitmap = await createImageBitmap(file);
      if (this.file() !== file) {
        bitmap.close();
        return;
      }
      this.#bitmap.set(bitmap);
    } catch {
      if (this.file() === file) this.failure.set(decodeFailure(file.type));
    } finally {
      if (this.file() === file) this.#loading.set(false);
    }
  }

  #paint(bitmap: ImageBitmap | null, frame: CropFrame): void {
    const canvas = this.stage().nativeElement;
    const ratio = globalThis.devicePixelRatio || 1;
    const side = Math.round(STAGE_SIDE * ratio);
    if (canvas.width !== side) canvas.width = side;
    if (canvas.height !== side) canvas.height = side;
    const context = canvas.getContext('2d');
    if (!context) return;
    context.clearRect(0, 0, side, side);
    if (!bitmap) return;
    const at = placement(bitmap.width, bitmap.height, side, frame);
    context.drawImage(bitmap, at.x, at.y, at.width, at.height);
  }

  #clamped(frame: CropFrame): CropFrame {
    const bitmap = this.#bitmap();
    return bitmap ? clampFrame(bitmap.width, bitmap.height, frame) : frame;
  }

  protected zoomTo(zoom: number): void {
    this.frame.update((frame) => this.#clamped({ ...frame, zoom: zoomWithin(zoom) }));
  }

  protected reset(): void {
    this.frame.set(START_FRAME);
  }

  protected press(event: PointerEvent): void {
    if (!this.ready() || event.button !== 0) return;
    (event.currentTarget as Element).setPointerCapture?.(event.pointerId);
    this.#drag = { pointer: event.pointerId, x: event.clientX, y: event.clientY };
    event.preventDefault();
  }

  protected move(event: PointerEvent): void {
    const drag = this.#drag;
    if (!drag || drag.pointer !== event.pointerId) return;
    const dx = (event.clientX - drag.x) / STAGE_SIDE;
    const dy = (event.clientY - drag.y) / STAGE_SIDE;
    this.#drag = { ...drag, x: event.clientX, y: event.clientY };
    this.frame.update((frame) =>
      this.#clamped({ zoom: frame.zoom, offset: { x: frame.offset.x + dx, y: frame.offset.y + dy } }),
    );
  }

  protected release(event: PointerEvent): void {
    if (this.#drag?.pointer === event.pointerId) this.#drag = null;
  }

  protected apply(): void {
    const bitmap = this.#bitmap();
    if (!bitmap || !this.ready()) return;
    try {
      const canvas = document.createElement('canvas');
      canvas.width = LOGO_SIDE;
      canvas.height = LOGO_SIDE;
      const context = canvas.getContext('2d');
      if (!context) {
        this.failure.set('noCanvas');
        return;
      }
      const at = placement(bitmap.width, bitmap.height, LOGO_SIDE, this.frame());
      context.clearRect(0, 0, LOGO_SIDE, LOGO_SIDE);
      context.drawImage(bitmap, at.x, at.y, at.width, at.height);
      const result = encodeLogo(canvas);
      if ('failure' in result) this.failure.set(result.failure);
      else this.applied.emit(result.logo);
    } catch {
      this.failure.set('renderFailed');
    }
  }
}

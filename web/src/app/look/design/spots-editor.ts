// The free gradient's spots: a box standing for the window, each spot a dot to drag (a beam also its axis), and the
// selected spot's shape, size, orientation, strength and colour.
import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { SegmentedControl } from '../../core/controls/segmented-control';
import { Slider } from '../../core/controls/slider';
import { I18nService } from '../../core/i18n/i18n.service';
import { MAX_SPOTS, SPOT_SHAPES, type Spot } from '../appearance-rules';
import { AppearanceService } from '../appearance-service';
import { ColorField } from './color-field';
import { addSpot, nearestSpot, patchSpot, pointInBox, removeSpot, wholeNumber } from './spots-editing';

@Component({
  selector: 'app-spots-editor',
  imports: [ColorField, SegmentedControl, Slider],
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <div
      class="box"
      data-spots="box"
      [attr.aria-label]="t('box')"
      (pointerdown)="press($event)"
      (pointermove)="drag($event)"
      (pointerup)="release()"
      (pointercancel)="release()"
    >
      @for (spot of spots(); track $index; let index = $index) {
        @if (spot.shape === 'beam') {
          <span
            class="axis"
            [style.left.%]="spot.x"
            [style.top.%]="spot.y"
            [style.transform]="'translate(-50%, -50%) rotate(' + (90 - spot.angle) + 'deg)'"
          ></span>
        }
        <span
          class="dot"
          [class.selected]="index === selected()"
          [attr.data-index]="index"
          [style.left.%]="spot.x"
          [style.top.%]="spot.y"
        ></span>
      }
    </div>
    <div class="row">
      <button
        type="button"
        data-spots="add"
        [attr.aria-label]="t('add')"
        [disabled]="spots().length >= max"
        (click)="add()"
      >
        +
      </button>
      <button
        type="button"
        data-spots="remove"
        [attr.aria-label]="t('remove')"
        [disabled]="spots().length <= 1"
        (click)="remove()"
      >
        −
      </button>
      <span class="count data" data-spots="count">{{ selected() + 1 }} / {{ spots().length }}</span>
    </div>
    @if (spot(); as current) {
      <app-segmented-control
        variant="chip"
        [ariaLabel]="t('shape')"
        [options]="shapeOptions()"
        [value]="current.shape"
        (valueChange)="change({ shape: $any($event) })"
      />
      <app-slider
        [ariaLabel]="t('size')"
        [min]="10"
        [max]="120"
        [step]="2"
        [value]="current.size"
        [from]="t('size')"
        [display]="t('percent', { value: current.size })"
        (valueChange)="changeNumber('size', $event)"
      />
      @if (current.shape === 'beam') {
        <app-slider
          [ariaLabel]="t('angle')"
          [min]="0"
          [max]="360"
          [step]="2"
          [value]="current.angle"
          [from]="t('angle')"
          [display]="t('degrees', { value: current.angle })"
          (valueChange)="changeNumber('angle', $event)"
        />
      }
      <app-slider
        [ariaLabel]="t('alpha')"
        [min]="10"
        [max]="200"
        [step]="5"
        [value]="current.alpha"
        [from]="t('alpha')"
        [display]="t('percent', { value: current.alpha })"
        (valueChange)="changeNumber('alpha', $event)"
      />
      <div class="row">
        <app-color-field
          data-spots="tint"
          [ariaLabel]="t('tint')"
          [value]="colour()"
          (valueChange)="change({ tint: $event })"
        />
        @if (current.tint !== null) {
          <button type="button" data-spots="own" (click)="change({ tint: null })">{{ t('own') }}</button>
        } @else {
          <button type="button" data-spots="switch" (click)="change({ color: current.color === 1 ? 0 : 1 })">
            {{ t('switch', { n: current.color === 1 ? 1 : 2 }) }}
          </button>
        }
      </div>
    }
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      gap: var(--space-sm);
    }
    .box {
      position: relative;
      aspect-ratio: 16 / 10;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: var(--grad-image, none), var(--elev-0);
      touch-action: none;
      cursor: crosshair;
    }
    .dot {
      position: absolute;
      width: 12px;
      height: 12px;
      border: 2px solid var(--elev-0);
      border-radius: 50%;
      background: var(--text);
      transform: translate(-50%, -50%);
      cursor: grab;
    }
    .dot.selected {
      background: var(--accent);
      box-shadow: 0 0 0 2px var(--accent);
    }
    .axis {
      position: absolute;
      width: 140%;
      height: 1px;
      background: var(--text-faint);
      pointer-events: none;
    }
    .row {
      display: flex;
      align-items: center;
      gap: 6px;
    }
    .count {
      margin-left: auto;
      color: var(--text-muted);
      font-size: 12px;
    }
    button {
      padding: 4px 10px;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: var(--elev-2);
      color: var(--text);
      cursor: pointer;
    }
  `,
})
export class SpotsEditor {
  readonly #appearance = inject(AppearanceService);
  readonly #i18n = inject(I18nService);
  protected readonly max = MAX_SPOTS;
  readonly #selected = signal(0);
  #dragging: HTMLElement | null = null;

  protected readonly spots = this.#appearance.spots;
  /** Held within the list: another window may have shortened it. */
  protected readonly selected = computed(() => Math.min(this.#selected(), this.spots().length - 1));
  protected readonly spot = computed<Spot | undefined>(() => this.spots()[this.selected()]);
  /** The spot's tint, or the glow colour it uses without one. */
  protected readonly colour = computed(() => {
    const spot = this.spot();
    const glow = this.#appearance.effectiveColors();
    return spot?.tint ?? (spot?.color === 1 ? glow.to : glow.from);
  });
  protected readonly shapeOptions = computed(() =>
    SPOT_SHAPES.map((shape) => ({ value: shape, label: this.t(`shapes.${shape}`) })),
  );

  protected t(key: string, params?: Record<string, unknown>): string {
    return this.#i18n.t(`look.design.spots.${key}`, params);
  }

  protected add(): void {
    this.#apply(addSpot(this.spots(), this.selected()));
  }

  protected remove(): void {
    this.#apply(removeSpot(this.spots(), this.selected()));
  }

  protected change(patch: Partial<Spot>): void {
    this.#appearance.update({ spots: patchSpot(this.spots(), this.selected(), patch) });
  }

  protected changeNumber(field: 'size' | 'angle' | 'alpha', value: unknown): void {
    const number = wholeNumber(value);
    if (number !== null) this.change({ [field]: number });
  }

  /** A press picks the dot it lands on, else the nearest spot, which then follows the pointer. */
  protected press(event: PointerEvent): void {
    const box = event.currentTarget as HTMLElement;
    const dot = (event.target as HTMLElement).closest<HTMLElement>('.dot');
    const at = pointInBox(box.getBoundingClientRect(), event.clientX, event.clientY);
    this.#selected.set(dot ? Number(dot.dataset['index']) : nearestSpot(this.spots(), at.x, at.y));
    this.#dragging = box;
    box.setPointerCapture?.(event.pointerId);
    event.preventDefault();
  }

  protected drag(event: PointerEvent): void {
    if (this.#dragging === null) return;
    this.change(pointInBox(this.#dragging.getBoundingClientRect(), event.clientX, event.clientY));
  }

  protected release(): void {
    this.#dragging = null;
  }

  #apply(edit: { readonly spots: readonly Spot[]; readonly selected: number }): void {
    this.#appearance.update({ spots: edit.spots });
    this.#selected.set(edit.selected);
  }
}

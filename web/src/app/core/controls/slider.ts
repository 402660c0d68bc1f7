import { ChangeDetectionStrategy, Component, computed, input, model } from '@angular/core';

/** A native range input over a drawn track, with an optional legend row (from, display, to). */
@Component({
  selector: 'app-slider',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <div class="slider">
      <div class="track" aria-hidden="true">
        <div class="fill" [style.width.%]="percent()"></div>
        <div class="thumb" [style.left.%]="percent()"></div>
      </div>
      <input
        type="range"
        [min]="min()"
        [max]="max()"
        [step]="step()"
        [value]="value()"
        [attr.aria-label]="ariaLabel() ?? null"
        (input)="take($event)"
      />
    </div>
    @if (from() !== undefined || display() !== undefined || to() !== undefined) {
      <div class="legend">
        <span>{{ from() }}</span>
        <span class="display">{{ display() }}</span>
        <span>{{ to() }}</span>
      </div>
    }
  `,
  styles: `
    :host {
      display: block;
    }
    .slider {
      position: relative;
      height: 20px;
    }
    .track {
      position: absolute;
      inset: 8px 0;
      border-radius: 2px;
      background: var(--border-strong);
    }
    .fill {
      height: 100%;
      border-radius: inherit;
      background: var(--accent-solid);
    }
    .thumb {
      position: absolute;
      top: 50%;
      width: 14px;
      height: 14px;
      border-radius: 50%;
      background: var(--text);
      transform: translate(-50%, -50%);
    }
    input {
      position: absolute;
      inset: 0;
      width: 100%;
      margin: 0;
      opacity: 0;
      cursor: pointer;
    }
    .legend {
      display: flex;
      justify-content: space-between;
      margin-top: var(--space-2xs);
      color: var(--text-muted);
      font-size: 12px;
    }
    .display {
      color: var(--text);
    }
  `,
})
export class Slider {
  readonly value = model(0);
  readonly min = input(0);
  readonly max = input(100);
  readonly step = input(1);
  readonly ariaLabel = input<string>();
  readonly from = input<string>();
  readonly display = input<string>();
  readonly to = input<string>();

  /** Where the fill ends and the thumb sits; 0 when the range is empty. */
  readonly percent = computed(() => {
    const span = this.max() - this.min();
    if (!(span > 0)) return 0;
    return ((this.value() - this.min()) / span) * 100;
  });

  protected take(event: Event): void {
    const number = Number((event.target as HTMLInputElement).value);
    if (Number.isFinite(number)) this.value.set(number);
  }
}

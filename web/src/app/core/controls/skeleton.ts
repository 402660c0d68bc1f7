import { ChangeDetectionStrategy, Component, input } from '@angular/core';

/** A placeholder block with a sweeping light while content loads; hidden from assistive technology. */
@Component({
  selector: 'app-skeleton',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: '',
  host: {
    'aria-hidden': 'true',
    '[style.width]': 'width()',
    '[style.height]': 'height()',
    '[style.border-radius]': 'radius()',
  },
  styles: `
    :host {
      position: relative;
      display: block;
      overflow: hidden;
      background: var(--surface-hover);
    }
    :host::after {
      content: '';
      position: absolute;
      inset: 0;
      background: linear-gradient(90deg, transparent, var(--state-active), transparent);
      transform: translateX(-100%);
      animation: sweep 1.4s ease-in-out infinite;
    }
    @keyframes sweep {
      to {
        transform: translateX(100%);
      }
    }
    @media (prefers-reduced-motion: reduce) {
      :host::after {
        animation: none;
      }
    }
  `,
})
export class Skeleton {
  readonly width = input('100%');
  readonly height = input('12px');
  readonly radius = input('var(--radius-sm)');
}

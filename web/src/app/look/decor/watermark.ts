// The watermark behind the explorer: the brand mark (or the user's picture) centred under the panels, seen between
// them and through translucent ones. Its colour, strength, size and picture come from the appearance service.
import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { AppearanceService } from '../appearance-service';

@Component({
  selector: 'app-watermark',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { 'aria-hidden': 'true', '[class.picture]': 'picture()' },
  template: '',
  styles: `
    :host {
      position: fixed;
      left: 50%;
      top: 50%;
      z-index: -1;
      width: calc(min(44vmin, 460px) * var(--mark-scale, 1));
      aspect-ratio: 1;
      transform: translate(-50%, -50%);
      pointer-events: none;
      opacity: var(--mark-opacity, 0.06);
      background: var(--mark-color, var(--text));
      -webkit-mask: var(--mark-image, var(--velmar-mark)) center / contain no-repeat;
      mask: var(--mark-image, var(--velmar-mark)) center / contain no-repeat;
    }
    :host(.picture) {
      background: var(--mark-image) center / contain no-repeat;
      -webkit-mask: none;
      mask: none;
    }
  `,
})
export class Watermark {
  readonly #appearance = inject(AppearanceService);

  protected picture(): boolean {
    return this.#appearance.markImage() !== null && this.#appearance.markMode() === 'image';
  }
}

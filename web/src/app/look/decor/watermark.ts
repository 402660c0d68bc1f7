// The watermark behind the explorer: the brand mark (or the user's picture) centred under the panels, seen between
// them and through translucent ones. Its colour, strength, size and picture come from the appearance service; the
// unicorn and Blåhaj accents bring a picture of their own while the user has chosen none.
import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import type { Accent } from '../accents';
import { AppearanceService } from '../appearance-service';
import { ThemeService } from '../theme-service';

/** The accent's own picture shown in the mark's place, when it has one and no picture of the user's is set. */
export function themePicture(accent: Accent, markImage: string | null): 'unicorn' | 'blahaj' | null {
  return markImage === null && (accent === 'unicorn' || accent === 'blahaj') ? accent : null;
}

@Component({
  selector: 'app-watermark',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { 'aria-hidden': 'true', '[class.picture]': 'picture()', '[attr.data-picture]': 'themed()' },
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
    :host([data-picture]) {
      width: min(46vmin, 500px);
      opacity: 0.16;
      -webkit-mask: none;
      mask: none;
    }
    :host([data-picture='unicorn']) {
      background: url('/assets/webp/themes/unicorn.webp') center / contain no-repeat;
    }
    :host([data-picture='blahaj']) {
      background: url('/assets/webp/themes/blahaj.webp') center / contain no-repeat;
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
  readonly #themes = inject(ThemeService);
  protected readonly themed = computed(() => themePicture(this.#themes.accent(), this.#appearance.markImage()));

  protected picture(): boolean {
    return this.#appearance.markImage() !== null && this.#appearance.markMode() === 'image';
  }
}

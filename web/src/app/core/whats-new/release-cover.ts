// A drawn cover for a release without a picture of its own: two glows, the product name, the version and the title.
import { ChangeDetectionStrategy, Component, computed, input } from '@angular/core';

let lastCoverId = 0;

/** Half the width the title takes, in the cover's units: the rules stand clear of it. */
export function titleHalfWidth(title: string): number {
  return ([...title].length * 16.84) / 2;
}

@Component({
  selector: 'app-release-cover',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <svg viewBox="0 0 1800 400" preserveAspectRatio="xMidYMid slice" aria-hidden="true">
      <defs>
        <radialGradient [attr.id]="ids.top" gradientUnits="userSpaceOnUse" cx="0" cy="0" r="900">
          <stop offset="0" stop-color="#43597a" stop-opacity="0.85" />
          <stop offset="1" stop-color="#43597a" stop-opacity="0" />
        </radialGradient>
        <radialGradient [attr.id]="ids.bottom" gradientUnits="userSpaceOnUse" cx="1800" cy="400" r="900">
          <stop offset="0" stop-color="#43597a" stop-opacity="0.75" />
          <stop offset="1" stop-color="#43597a" stop-opacity="0" />
        </radialGradient>
      </defs>
      <rect width="1800" height="400" fill="#10131a" />
      <rect width="1800" height="400" [attr.fill]="'url(#' + ids.top + ')'" />
      <rect width="1800" height="400" [attr.fill]="'url(#' + ids.bottom + ')'" />
      <text x="899" y="245" text-anchor="middle" font-size="118" font-weight="800" fill="#e8ecf4">Velmar</text>
      <text x="1102" y="245" font-size="26" fill="#9fb0cc">V.{{ version() }}</text>
      @if (title(); as text) {
        <line class="rule" y1="281" y2="281" [attr.x1]="rules().leftFrom" [attr.x2]="rules().leftTo" />
        <text x="900" y="290" text-anchor="middle" font-size="24" letter-spacing="1" fill="#c9d3e4">
          {{ text.toUpperCase() }}
        </text>
        <line class="rule" y1="281" y2="281" [attr.x1]="rules().rightFrom" [attr.x2]="rules().rightTo" />
      }
    </svg>
  `,
  styles: `
    :host {
      display: block;
      overflow: hidden;
    }
    svg {
      display: block;
      width: 100%;
      height: 100%;
    }
    .rule {
      stroke: #9fb0cc;
      stroke-width: 1;
    }
  `,
})
export class ReleaseCover {
  readonly version = input.required<string>();
  readonly title = input<string>();

  // Several covers share a page: each one's gradients have names of their own.
  protected readonly ids = (() => {
    const id = ++lastCoverId;
    return { top: `release-cover-${id}-top`, bottom: `release-cover-${id}-bottom` };
  })();

  protected readonly rules = computed(() => {
    const h = titleHalfWidth(this.title() ?? '');
    return { leftFrom: 900 - h - 150, leftTo: 900 - h - 30, rightFrom: 900 + h + 30, rightTo: 900 + h + 150 };
  });
}

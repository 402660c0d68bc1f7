// The brand mark: the accent's icon, on its plate when asked. The rainbow accent has no pictures of its own: it wears
// Velmar's, turned through the hues, in step with the window's own hue when the window is rainbow too.
import { ChangeDetectionStrategy, Component, booleanAttribute, computed, inject, input } from '@angular/core';
import type { Accent } from '../accents';
import { ThemeService } from '../theme-service';

const PICTURES = '/assets/webp/logos/';

/** The pictures shown for an accent: its icon, and its plate when one is drawn. */
export function markPictures(accent: Accent, plate: boolean): { readonly icon: string; readonly plate: string | null } {
  const file = accent === 'rainbow' ? 'velmar' : accent;
  return { icon: `${PICTURES}${file}-icon.webp`, plate: plate ? `${PICTURES}${file}-bg.webp` : null };
}

/** How a rainbow mark moves: with the window's hue, on its own, or not at all. */
export function markMotion(shown: Accent, windowAccent: Accent): 'follow' | 'turn' | null {
  if (shown !== 'rainbow') return null;
  return windowAccent === 'rainbow' ? 'follow' : 'turn';
}

@Component({
  selector: 'app-velmar-mark',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: {
    'aria-hidden': 'true',
    '[attr.data-accent]': 'shown()',
    '[attr.data-motion]': 'motion()',
    '[class.plated]': 'pictures().plate !== null',
  },
  template: `
    @if (pictures().plate; as plate) {
      <img class="plate" [src]="plate" alt="" draggable="false" />
    }
    <img class="icon" [src]="pictures().icon" alt="" draggable="false" />
  `,
  styles: `
    :host {
      position: relative;
      display: inline-block;
      width: 100%;
      aspect-ratio: 1;
      flex: none;
      vertical-align: middle;
    }
    img {
      position: absolute;
      display: block;
      user-select: none;
      pointer-events: none;
    }
    .plate,
    .icon {
      inset: 0;
      width: 100%;
      height: 100%;
    }
    :host(.plated) .icon {
      inset: auto;
      left: 23.665%;
      top: 23.665%;
      width: 52.67%;
      height: 52.67%;
    }
    :host([data-motion='follow']) img {
      filter: hue-rotate(calc((var(--accent-h) - 211) * 1deg));
    }
    :host([data-motion='turn']) img {
      animation: mark-hues 30s steps(200) infinite;
    }
    @keyframes mark-hues {
      from {
        filter: hue-rotate(0deg);
      }
      to {
        filter: hue-rotate(360deg);
      }
    }
    @media (prefers-reduced-motion: reduce) {
      :host([data-motion='turn']) img {
        animation: none;
      }
    }
  `,
})
export class VelmarMark {
  /** Draws the accent's plate behind the icon. */
  readonly plate = input(false, { transform: booleanAttribute });
  /** Shows this accent's mark instead of the window's. */
  readonly accent = input<Accent | null>(null);

  readonly #themes = inject(ThemeService);
  protected readonly shown = computed(() => this.accent() ?? this.#themes.accent());
  protected readonly pictures = computed(() => markPictures(this.shown(), this.plate()));
  protected readonly motion = computed(() => markMotion(this.shown(), this.#themes.accent()));
}

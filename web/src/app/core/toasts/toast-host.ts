import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  afterRenderEffect,
  computed,
  inject,
  signal,
  viewChildren,
} from '@angular/core';
import { Icon } from '../controls/icon';
import { I18nService } from '../i18n/i18n.service';
import { ToastCenter, type Toast, type ToastKind } from './toast-center';

// The header words are the same in both languages.
const KIND_LOOK: Readonly<Record<ToastKind, { icon: string; word: string }>> = {
  success: { icon: 'check', word: 'Fait' },
  error: { icon: 'alert-circle', word: 'Échec' },
  info: { icon: 'info', word: 'Info' },
};

const STEP_PX = 12;
const GAP_PX = 8;
const HIDDEN_FROM_DEPTH = 3;

interface Placement {
  transform: string;
  opacity: number;
  z: number;
  hidden: boolean;
}

/** The window's toasts, stacked at the bottom centre; spread out while the pointer is over them. */
@Component({
  selector: 'app-toast-host',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon],
  host: {
    '[class.occupied]': 'toasts().length > 0',
    '[class.expanded]': 'expanded()',
    '[style.height.px]': 'height()',
    '[attr.aria-label]': 'i18n.t("misc.a11y.toasts")',
    role: 'region',
    '(mouseenter)': 'enter()',
    '(mouseleave)': 'leave()',
  },
  template: `
    @for (toast of toasts(); track toast.id; let index = $index) {
      @let place = placements()[index];
      <article
        #card
        class="toast"
        [class]="'toast ' + toast.kind"
        [attr.data-toast-id]="toast.id"
        [attr.role]="toast.kind === 'error' ? 'alert' : 'status'"
        [style.transform]="place.transform"
        [style.opacity]="place.opacity"
        [style.z-index]="place.z"
        [class.behind]="place.hidden"
      >
        @if (!toast.sticky) {
          <span class="life" [style.animation-duration.ms]="toast.life"></span>
        }
        <header class="head">
          <app-icon class="kind-icon" [name]="look[toast.kind].icon" [size]="15" />
          <span class="title">{{ toast.title ?? look[toast.kind].word }}</span>
          <button
            type="button"
            class="close-button"
            [attr.aria-label]="i18n.t('common.buttons.close')"
            (click)="center.dismiss(toast.id)"
          >
            <app-icon name="x" [size]="14" />
          </button>
        </header>
        <p class="message">{{ toast.message }}</p>
        @if (toast.detail) {
          <p class="detail">{{ toast.detail }}</p>
        }
        @if (toast.action; as action) {
          <button type="button" class="action" (click)="runAction(toast)">{{ action.label }}</button>
        }
      </article>
    }
  `,
  styles: `
    :host {
      position: fixed;
      left: 50%;
      bottom: 46px;
      z-index: 150;
      width: min(440px, calc(100vw - 48px));
      transform: translateX(-50%);
      pointer-events: none;
    }
    :host(.occupied) {
      pointer-events: auto;
    }
    .toast {
      position: absolute;
      left: 0;
      right: 0;
      bottom: 0;
      overflow: hidden;
      padding: var(--space-sm) var(--space-md);
      border: 1px solid var(--border);
      border-radius: var(--radius-md);
      background: var(--elev-3);
      box-shadow: var(--shadow-md);
      transform-origin: bottom center;
      animation: arrive 0.3s ease;
      transition:
        transform 0.34s ease,
        opacity 0.34s ease;
    }
    .toast.behind {
      pointer-events: none;
    }
    .life {
      position: absolute;
      top: 0;
      left: 0;
      height: 2px;
      width: 100%;
      background: var(--tone);
      transform-origin: left;
      animation: life linear forwards;
    }
    :host(.expanded) .life {
      animation-play-state: paused;
    }
    .success {
      --tone: var(--success);
    }
    .error {
      --tone: var(--danger);
    }
    .info {
      --tone: var(--accent);
    }
    .head {
      display: flex;
      align-items: center;
      gap: var(--space-xs);
    }
    .kind-icon {
      color: var(--tone);
    }
    .title {
      flex: 1;
      font-size: 12px;
      font-weight: 700;
      letter-spacing: 0.02em;
      color: var(--tone);
    }
    .close-button {
      padding: 2px;
    }
    .message {
      margin: var(--space-2xs) 0 0;
    }
    .detail {
      margin: var(--space-2xs) 0 0;
      color: var(--text-muted);
      font-family: var(--font-mono);
      font-size: 12px;
      word-break: break-all;
      white-space: pre-wrap;
    }
    .action {
      margin-top: var(--space-xs);
      padding: 4px var(--space-sm);
      border: 1px solid var(--border-strong);
      border-radius: var(--radius-sm);
      background: none;
      color: var(--text);
      font: inherit;
      font-weight: 500;
      cursor: pointer;
    }
    .action:hover {
      background: var(--state-hover);
    }
    @keyframes arrive {
      from {
        translate: 0 18px;
        opacity: 0;
      }
    }
    @keyframes life {
      to {
        transform: scaleX(0);
      }
    }
    @media (prefers-reduced-motion: reduce) {
      .toast {
        animation-name: fade;
        transition: opacity 0.34s ease;
      }
      @keyframes fade {
        from {
          opacity: 0;
        }
      }
    }
  `,
})
export class ToastHost {
  protected readonly center = inject(ToastCenter);
  protected readonly i18n = inject(I18nService);
  protected readonly look = KIND_LOOK;
  protected readonly toasts = this.center.toasts;
  protected readonly expanded = signal(false);

  private readonly cards = viewChildren<ElementRef<HTMLElement>>('card');
  readonly #heights = signal<ReadonlyMap<number, number>>(new Map(), {
    equal: (a, b) => a.size === b.size && [...a].every(([id, height]) => b.get(id) === height),
  });
  readonly #resized = signal(0);

  /** Each toast's look, oldest first; depth 0 is the newest. */
  protected readonly placements = computed<Placement[]>(() => {
    const list = this.toasts();
    const heights = this.#heights();
    const expanded = this.expanded();
    let offset = 0;
    const placed: Placement[] = new Array(list.length);
    for (let index = list.length - 1; index >= 0; index--) {
      const depth = list.length - 1 - index;
      if (expanded) {
        placed[index] = { transform: `translateY(${-offset}px)`, opacity: 1, z: 100 - depth, hidden: false };
        offset += (heights.get(list[index].id) ?? 0) + GAP_PX;
      } else {
        const hidden = depth >= HIDDEN_FROM_DEPTH;
        placed[index] = {
          transform: `translateY(${-STEP_PX * depth}px) scale(${1 - 0.05 * depth})`,
          opacity: hidden ? 0 : 1,
          z: 100 - depth,
          hidden,
        };
      }
    }
    return placed;
  });

  protected readonly height = computed(() => {
    const list = this.toasts();
    if (list.length === 0) return 0;
    const heights = this.#heights();
    if (this.expanded()) {
      return list.reduce((sum, toast) => sum + (heights.get(toast.id) ?? 0), 0) + GAP_PX * (list.length - 1);
    }
    return (heights.get(list[list.length - 1].id) ?? 0) + STEP_PX * Math.min(list.length - 1, HIDDEN_FROM_DEPTH);
  });

  constructor() {
    if (typeof ResizeObserver !== 'undefined') {
      const observer = new ResizeObserver(() => this.#resized.update((n) => n + 1));
      const host = inject<ElementRef<HTMLElement>>(ElementRef).nativeElement;
      observer.observe(host);
      inject(DestroyRef).onDestroy(() => observer.disconnect());
      afterRenderEffect({
        read: () => {
          this.#resized();
          for (const card of this.cards()) observer.observe(card.nativeElement);
        },
      });
    }
    afterRenderEffect({
      read: () => {
        this.#resized();
        const heights = new Map<number, number>();
        for (const card of this.cards()) {
          heights.set(Number(card.nativeElement.dataset['toastId']), card.nativeElement.offsetHeight);
        }
        this.#heights.set(heights);
      },
    });
  }

  protected enter(): void {
    this.expanded.set(true);
    this.center.holdAll();
  }

  protected leave(): void {
    this.expanded.set(false);
    this.center.releaseAll();
  }

  protected runAction(toast: Toast): void {
    toast.action?.run();
    this.center.dismiss(toast.id);
  }
}

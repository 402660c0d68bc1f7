import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  afterRenderEffect,
  computed,
  inject,
  input,
  model,
  signal,
  viewChildren,
} from '@angular/core';

import { moveRadio } from './radio-keys';

export interface SegmentOption<T extends string = string> {
  value: T;
  label: string;
  tone?: 'danger';
}

/** A radio group of buttons with a pill sliding under the active one. */
@Component({
  selector: 'app-segmented-control',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    @if (label(); as text) {
      <span class="caption">{{ text }}</span>
    }
    <div
      role="radiogroup"
      [class]="'group variant-' + variant()"
      [class.fit]="fit()"
      [attr.aria-label]="ariaLabel() ?? label() ?? null"
    >
      <span class="pill" aria-hidden="true" [style.left.px]="pill().left" [style.width.px]="pill().width"></span>
      @for (option of options(); track option.value; let index = $index) {
        <button
          #segment
          type="button"
          role="radio"
          class="segment"
          [class.danger]="option.tone === 'danger'"
          [attr.aria-checked]="index === activeIndex()"
          [attr.tabindex]="index === activeIndex() ? 0 : -1"
          [attr.data-value]="option.value"
          (click)="value.set(option.value)"
          (keydown)="key($event, index)"
        >
          {{ option.label }}
        </button>
      }
    </div>
  `,
  styles: `
    :host {
      display: inline-flex;
      flex-direction: column;
      gap: var(--space-2xs);
    }
    .caption {
      color: var(--text-muted);
      font-size: 12px;
    }
    .group {
      position: relative;
      display: inline-flex;
      padding: 3px;
      border: 1px solid var(--border);
      border-radius: var(--radius-md);
      background: var(--elev-2);
    }
    .group.fit {
      display: flex;
    }
    .group.fit .segment {
      flex: 1;
    }
    .pill {
      position: absolute;
      top: 3px;
      bottom: 3px;
      border-radius: var(--radius-sm);
      background: var(--state-selected);
      transition:
        left var(--transition-base),
        width var(--transition-base);
    }
    .variant-solid .pill {
      background: var(--accent-solid);
    }
    .variant-chip {
      border-radius: 999px;
    }
    .variant-chip .pill {
      border-radius: 999px;
    }
    .segment {
      position: relative;
      padding: 4px var(--space-sm);
      border: 0;
      background: none;
      color: var(--text-muted);
      font: inherit;
      font-size: 13px;
      cursor: pointer;
    }
    .segment[aria-checked='true'] {
      color: var(--text);
    }
    .variant-solid .segment[aria-checked='true'] {
      color: var(--on-accent);
    }
    .segment.danger[aria-checked='true'] {
      color: var(--danger);
    }
    @media (prefers-reduced-motion: reduce) {
      .pill {
        transition: none;
      }
    }
  `,
})
export class SegmentedControl<T extends string = string> {
  readonly options = input<readonly SegmentOption<T>[]>([]);
  readonly value = model<T>();
  readonly variant = input<'default' | 'solid' | 'chip'>('default');
  readonly fit = input(false);
  readonly label = input<string>();
  readonly ariaLabel = input<string>();

  /** The option shown as chosen: a value that matches none highlights the first. */
  readonly activeIndex = computed(() =>
    Math.max(
      0,
      this.options().findIndex((o) => o.value === this.value()),
    ),
  );

  protected key(event: KeyboardEvent, at: number): void {
    moveRadio(event, at, this.options().length, (index) => this.value.set(this.options()[index].value));
  }

  protected readonly pill = signal(
    { left: 0, width: 0 },
    { equal: (a, b) => a.left === b.left && a.width === b.width },
  );
  private readonly segments = viewChildren<ElementRef<HTMLButtonElement>>('segment');
  readonly #resized = signal(0);

  constructor() {
    const host = inject<ElementRef<HTMLElement>>(ElementRef).nativeElement;
    if (typeof ResizeObserver !== 'undefined') {
      const observer = new ResizeObserver(() => this.#resized.update((n) => n + 1));
      observer.observe(host);
      inject(DestroyRef).onDestroy(() => observer.disconnect());
    }
    afterRenderEffect({
      read: () => {
        this.#resized();
        const button = this.segments()[this.activeIndex()]?.nativeElement;
        this.pill.set(button ? { left: button.offsetLeft, width: button.offsetWidth } : { left: 0, width: 0 });
      },
    });
  }
}

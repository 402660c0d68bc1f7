import { ChangeDetectionStrategy, Component, input } from '@angular/core';

export type ButtonVariant = 'primary' | 'ghost' | 'danger' | 'danger-solid';

/** The page's button; `loading` shows a spinner and disables it like `disabled`. */
@Component({
  selector: 'app-button',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <button
      class="button"
      [class]="'button ' + variant()"
      [class.icon-only]="iconOnly()"
      [type]="type()"
      [disabled]="disabled() || loading()"
      [attr.aria-busy]="loading() || null"
    >
      @if (loading()) {
        <span class="spinner" aria-hidden="true"></span>
      }
      <ng-content />
    </button>
  `,
  styles: `
    :host {
      display: inline-flex;
    }
    .button {
      display: inline-flex;
      align-items: center;
      justify-content: center;
      gap: var(--space-xs);
      min-height: 32px;
      padding: 0 var(--space-md);
      border: 1px solid transparent;
      border-radius: var(--radius-sm);
      font: inherit;
      font-weight: 500;
      cursor: pointer;
      transition:
        background-color var(--transition-fast),
        border-color var(--transition-fast),
        color var(--transition-fast);
    }
    .button:disabled {
      opacity: 0.55;
      cursor: default;
    }
    .primary {
      background: var(--accent-solid);
      color: var(--on-accent);
    }
    .primary:not(:disabled):hover {
      background: var(--accent-solid-hover);
    }
    .ghost {
      border-color: var(--border);
      background: transparent;
      color: var(--text);
    }
    .ghost:not(:disabled):hover {
      background: var(--state-hover);
    }
    .danger {
      border-color: color-mix(in srgb, var(--danger) 40%, transparent);
      background: var(--danger-bg);
      color: var(--danger);
    }
    .danger-solid {
      background: var(--danger-solid);
      color: #fff;
    }
    .danger:not(:disabled):hover,
    .danger-solid:not(:disabled):hover {
      filter: brightness(1.08);
    }
    .icon-only {
      min-width: 32px;
      padding: 0 var(--space-2xs);
    }
    .spinner {
      width: 14px;
      height: 14px;
      border: 2px solid currentColor;
      border-right-color: transparent;
      border-radius: 50%;
      animation: spin 0.8s linear infinite;
    }
    @keyframes spin {
      to {
        transform: rotate(360deg);
      }
    }
  `,
})
export class Button {
  readonly variant = input<ButtonVariant>('primary');
  readonly type = input<'button' | 'submit' | 'reset'>('button');
  readonly disabled = input(false);
  readonly loading = input(false);
  readonly iconOnly = input(false);
}

import { ChangeDetectionStrategy, Component, input, model } from '@angular/core';

/** A switch: a button with the switch role whose click flips `checked`. */
@Component({
  selector: 'app-toggle',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <button
      type="button"
      role="switch"
      class="toggle"
      [attr.aria-checked]="checked()"
      [attr.aria-label]="ariaLabel() ?? label() ?? null"
      (click)="checked.set(!checked())"
    >
      <span class="track" aria-hidden="true"><span class="thumb"></span></span>
      @if (label(); as text) {
        <span class="label">{{ text }}</span>
      }
    </button>
  `,
  styles: `
    .toggle {
      display: inline-flex;
      align-items: center;
      gap: var(--space-xs);
      padding: 0;
      border: 0;
      background: none;
      color: inherit;
      font: inherit;
      cursor: pointer;
    }
    .track {
      position: relative;
      width: 34px;
      height: 20px;
      border-radius: 10px;
      background: var(--border-strong);
      transition: background-color var(--transition-fast);
    }
    .thumb {
      position: absolute;
      top: 3px;
      left: 3px;
      width: 14px;
      height: 14px;
      border-radius: 50%;
      background: var(--text);
      transition:
        transform var(--transition-fast),
        background-color var(--transition-fast);
    }
    [aria-checked='true'] .track {
      background: var(--accent-solid);
    }
    [aria-checked='true'] .thumb {
      transform: translateX(14px);
      background: var(--on-accent);
    }
  `,
})
export class Toggle {
  readonly label = input<string>();
  readonly ariaLabel = input<string>();
  readonly checked = model(false);
}

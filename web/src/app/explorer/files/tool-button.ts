// A small button with an icon and a label; the label is also its title and accessible name.
import { ChangeDetectionStrategy, Component, input, output } from '@angular/core';
import { Icon } from '../../core/controls/icon';

@Component({
  selector: 'app-tool-button',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon],
  template: `
    <button
      type="button"
      class="tool-button"
      [class.danger]="danger()"
      [class.accent]="accent()"
      [disabled]="disabled()"
      [attr.title]="label()"
      [attr.aria-label]="label()"
      (click)="pressed.emit($event)"
    >
      @if (icon(); as name) {
        <app-icon [name]="name" [size]="13" />
      }
      <span class="label">{{ label() }}</span>
    </button>
  `,
  styles: `
    :host {
      display: inline-flex;
      min-width: 0;
    }
    .tool-button {
      display: inline-flex;
      align-items: center;
      gap: var(--space-2xs);
      min-width: 0;
      height: 24px;
      padding: 0 var(--space-xs);
      border: 1px solid transparent;
      border-radius: var(--radius-sm);
      background: transparent;
      color: var(--text-muted);
      font: inherit;
      font-size: 12px;
      white-space: nowrap;
      cursor: pointer;
      transition:
        background-color var(--transition-fast),
        color var(--transition-fast);
    }
    .label {
      overflow: hidden;
      text-overflow: ellipsis;
    }
    /* In a narrow selection bar the icon alone stands for the button; its title and name still say what it does. */
    @container selection-bar (max-width: 520px) {
      :host {
        flex: none;
      }
      .label {
        display: none;
      }
    }
    .tool-button:not(:disabled):hover {
      background: var(--state-hover);
      color: var(--text);
    }
    .tool-button:focus-visible {
      outline: 2px solid var(--focus-ring);
      outline-offset: 1px;
    }
    .tool-button:disabled {
      opacity: 0.5;
      cursor: default;
    }
    .accent {
      color: var(--accent);
    }
    .accent:not(:disabled):hover {
      background: color-mix(in srgb, var(--accent) 14%, transparent);
      color: var(--accent);
    }
    .danger {
      color: var(--danger);
    }
    .danger:not(:disabled):hover {
      background: var(--danger-bg);
      color: var(--danger);
    }
  `,
})
export class ToolButton {
  readonly icon = input<string>();
  readonly label = input.required<string>();
  readonly danger = input(false);
  readonly accent = input(false);
  readonly disabled = input(false);
  readonly pressed = output<MouseEvent>();
}

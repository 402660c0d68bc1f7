// A row of buttons of which one is chosen, as the connect form and the profile dialog show them for the protocol, the
// way to sign in and the server markers.
import { ChangeDetectionStrategy, Component, input, output } from '@angular/core';

export interface Choice<T> {
  readonly value: T;
  readonly label: string;
  readonly tone?: 'danger';
}

@Component({
  selector: 'app-choice-group',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <div class="choices" role="radiogroup" [attr.aria-label]="ariaLabel() ?? null">
      @for (choice of choices(); track choice.label) {
        <button
          type="button"
          role="radio"
          class="choice"
          [class.danger]="choice.tone === 'danger'"
          [attr.aria-checked]="choice.value === value()"
          [attr.data-value]="choice.value ?? 'none'"
          (click)="valueChange.emit(choice.value)"
        >
          {{ choice.label }}
        </button>
      }
    </div>
  `,
  styles: `
    :host {
      display: block;
    }
    .choices {
      display: flex;
      flex-wrap: wrap;
      gap: var(--space-2xs);
    }
    .choice {
      padding: 4px var(--space-sm);
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: transparent;
      color: var(--text);
      font: inherit;
      cursor: pointer;
    }
    .choice[aria-checked='true'] {
      border-color: var(--accent);
      background: var(--state-selected);
    }
    .choice.danger[aria-checked='true'] {
      border-color: var(--danger);
      color: var(--danger);
    }
  `,
})
export class ChoiceGroup<T extends string | null> {
  readonly choices = input.required<readonly Choice<T>[]>();
  readonly value = input.required<T>();
  readonly ariaLabel = input<string>();
  /** The clicked choice; the owner decides whether it becomes the value. */
  readonly valueChange = output<T>();
}

// A row of buttons of which one is chosen, as the connect form and the profile dialog show them for the protocol, the
// way to sign in and the server markers.
import { ChangeDetectionStrategy, Component, computed, input, output } from '@angular/core';
import { moveRadio } from '../core/controls/radio-keys';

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
      @for (choice of choices(); track choice.label; let index = $index) {
        <button
          type="button"
          role="radio"
          class="choice"
          [class.danger]="choice.tone === 'danger'"
          [attr.aria-checked]="choice.value === value()"
          [attr.tabindex]="index === tabStop() ? 0 : -1"
          [attr.data-value]="choice.value ?? 'none'"
          (click)="valueChange.emit(choice.value)"
          (keydown)="key($event, index)"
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

  /** The chosen button, or the first when none is: the group's one tab stop. */
  protected readonly tabStop = computed(() =>
    Math.max(
      0,
      this.choices().findIndex((choice) => choice.value === this.value()),
    ),
  );

  protected key(event: KeyboardEvent, at: number): void {
    moveRadio(event, at, this.choices().length, (index) => this.valueChange.emit(this.choices()[index].value));
  }
}

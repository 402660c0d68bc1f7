import { ChangeDetectionStrategy, Component, input, model, viewChild } from '@angular/core';
import { Input } from './input';

let lastFieldId = 0;

/** A label above an input and an optional hint below. */
@Component({
  selector: 'app-text-field',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Input],
  template: `
    <label class="field">
      @if (label(); as text) {
        <span class="label">{{ text }}</span>
      }
      <app-input
        [(value)]="value"
        [type]="type()"
        [name]="name()"
        [placeholder]="placeholder()"
        [ariaLabel]="ariaLabel()"
        [describedBy]="hint() ? hintId : undefined"
        [autocomplete]="autocomplete()"
        [autofocus]="autofocus()"
      />
    </label>
    @if (hint(); as text) {
      <p class="hint" [id]="hintId">{{ text }}</p>
    }
  `,
  styles: `
    :host {
      display: block;
    }
    .field {
      display: flex;
      flex-direction: column;
      gap: var(--space-2xs);
    }
    .label {
      color: var(--text-muted);
      font-size: 12px;
      font-weight: 500;
    }
    .hint {
      margin: var(--space-2xs) 0 0;
      color: var(--text-faint);
      font-size: 12px;
    }
  `,
})
export class TextField {
  readonly label = input<string>();
  readonly ariaLabel = input<string>();
  readonly autofocus = input(false);
  readonly type = input('text');
  readonly name = input<string>();
  readonly placeholder = input<string>();
  readonly hint = input<string>();
  readonly autocomplete = input('off');
  readonly value = model('');

  protected readonly hintId = `text-field-hint-${++lastFieldId}`;
  private readonly input = viewChild.required(Input);

  focus(): void {
    this.input().focus();
  }
}

import {
  ChangeDetectionStrategy,
  Component,
  ElementRef,
  afterNextRender,
  input,
  model,
  viewChild,
} from '@angular/core';

/**
 * A bare text input: no spell checking, correction or capitalisation; `value` follows every keystroke except inside
 * an input-method composition, whose end writes the composed text once.
 */
@Component({
  selector: 'app-input',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <input
      #field
      class="input"
      spellcheck="false"
      autocorrect="off"
      autocapitalize="off"
      [type]="type()"
      [value]="value()"
      [attr.placeholder]="placeholder() ?? null"
      [attr.aria-label]="ariaLabel() ?? null"
      [attr.aria-describedby]="describedBy() ?? null"
      [attr.name]="name() ?? null"
      [attr.autocomplete]="autocomplete()"
      [attr.inputmode]="inputmode() ?? null"
      [readOnly]="readonly()"
      (input)="typed($event)"
      (compositionstart)="composing = true"
      (compositionend)="composed($event)"
    />
  `,
  styles: `
    :host {
      display: block;
    }
    .input {
      width: 100%;
      padding: 7px var(--space-sm);
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: var(--elev-2);
      color: var(--text);
      font: inherit;
      user-select: text;
      transition: border-color var(--transition-fast);
    }
    .input:hover {
      border-color: var(--border-strong);
    }
    .input:focus {
      border-color: var(--accent);
      outline: none;
    }
    .input::placeholder {
      color: var(--text-faint);
    }
    .input[readonly] {
      color: var(--text-muted);
    }
    .input[type='number'] {
      appearance: textfield;
    }
    .input::-webkit-outer-spin-button,
    .input::-webkit-inner-spin-button {
      appearance: none;
      margin: 0;
    }
  `,
})
export class Input {
  readonly value = model('');
  readonly type = input('text');
  readonly placeholder = input<string>();
  readonly ariaLabel = input<string>();
  /** The id of the text that explains the field, such as its hint. */
  readonly describedBy = input<string>();
  readonly name = input<string>();
  readonly autocomplete = input('off');
  readonly inputmode = input<string>();
  readonly readonly = input(false);
  readonly autofocus = input(false);

  protected composing = false;
  private readonly field = viewChild.required<ElementRef<HTMLInputElement>>('field');

  constructor() {
    afterNextRender(() => {
      if (this.autofocus()) this.focus();
    });
  }

  focus(): void {
    this.field().nativeElement.focus();
  }

  select(): void {
    this.field().nativeElement.select();
  }

  protected typed(event: Event): void {
    if (this.composing || (event as InputEvent).isComposing) return;
    this.value.set((event.target as HTMLInputElement).value);
  }

  protected composed(event: CompositionEvent): void {
    this.composing = false;
    this.value.set((event.target as HTMLInputElement).value);
  }
}

// Yes/no and text questions answered through promises; the dialog host draws the open one. One question at a time:
// a new one settles the pending one as unanswered.
import { Injectable, inject, signal } from '@angular/core';
import { I18nService } from '../i18n/i18n.service';
import { shownName } from '../shown-name';

export interface ConfirmRequest {
  title: string;
  message: string;
  confirmLabel?: string;
  danger?: boolean;
  /** Text of a switch the user must turn on before confirming. */
  acknowledge?: string;
}

export interface PromptRequest {
  title: string;
  message?: string;
  confirmLabel?: string;
  danger?: boolean;
  value?: string;
  placeholder?: string;
}

export type DialogState =
  | {
      readonly kind: 'confirm';
      readonly title: string;
      readonly message: string;
      readonly confirmLabel: string;
      readonly danger: boolean;
      readonly acknowledge?: string;
    }
  | {
      readonly kind: 'prompt';
      readonly title: string;
      readonly message?: string;
      readonly confirmLabel: string;
      readonly danger: boolean;
      readonly value: string;
      readonly placeholder?: string;
    };

export type DialogAnswer = boolean | string | null;

@Injectable({ providedIn: 'root' })
export class DialogService {
  readonly #i18n = inject(I18nService);
  readonly #state = signal<DialogState | null>(null);
  #resolve: ((answer: DialogAnswer) => void) | null = null;

  /** The open question, or null. */
  readonly state = this.#state.asReadonly();

  /** True when confirmed; false for any other ending. */
  async confirm(request: ConfirmRequest): Promise<boolean> {
    const answer = await this.#open({
      kind: 'confirm',
      // The texts often name a file: none may read as another. The prompt's value stays as given, it is edited.
      title: shownName(request.title),
      message: shownName(request.message),
      confirmLabel: request.confirmLabel ?? this.#i18n.t('common.buttons.confirm'),
      danger: request.danger === true,
      ...(request.acknowledge !== undefined && { acknowledge: shownName(request.acknowledge) }),
    });
    return answer === true;
  }

  /** The text entered, or null. */
  async prompt(request: PromptRequest): Promise<string | null> {
    const answer = await this.#open({
      kind: 'prompt',
      title: shownName(request.title),
      ...(request.message !== undefined && { message: shownName(request.message) }),
      confirmLabel: request.confirmLabel ?? this.#i18n.t('common.buttons.validate'),
      danger: request.danger === true,
      value: request.value ?? '',
      ...(request.placeholder !== undefined && { placeholder: shownName(request.placeholder) }),
    });
    return typeof answer === 'string' ? answer : null;
  }

  /** Called by the dialog host: closes the question and answers it. */
  settle(answer: DialogAnswer): void {
    const resolve = this.#resolve;
    this.#resolve = null;
    this.#state.set(null);
    resolve?.(answer);
  }

  #open(state: DialogState): Promise<DialogAnswer> {
    if (this.#resolve) this.settle(null);
    this.#state.set(state);
    return new Promise((resolve) => (this.#resolve = resolve));
  }
}

// Stands in an @error block for a part of the window that comes in its own chunk: each time that part is asked for
// and its chunk could not be had, the user is told, and what asked for it is put back so the control is not left dead.
import { ChangeDetectionStrategy, Component, effect, inject, input, output, untracked } from '@angular/core';
import { I18nService } from '../i18n/i18n.service';
import { ToastCenter } from './toast-center';

@Component({
  selector: 'app-load-failure',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: ``,
})
export class LoadFailure {
  /** The part is wanted on screen now. */
  readonly wanted = input(true);
  /** Put back what asked for the part (close its panel, answer its question). */
  readonly dismiss = output<void>();
  readonly #toasts = inject(ToastCenter);
  readonly #i18n = inject(I18nService);

  constructor() {
    effect(() => {
      if (!this.wanted()) return;
      untracked(() => {
        this.#toasts.error(this.#i18n.t('app.loadFailed'), { key: 'load-failure' });
        this.dismiss.emit();
      });
    });
  }
}

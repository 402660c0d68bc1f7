// The git area's chip as the explorer draws it: its component comes in its own chunk, asked for by the first pane
// that shows a chip; until it is here (or when the window has no git area) there is no chip.
import { inject, signal, type Signal, type Type } from '@angular/core';
import { I18nService } from '../core/i18n/i18n.service';
import { ToastCenter } from '../core/toasts/toast-center';
import { GIT_WIDGETS } from './git-view';

export function gitChipType(): Signal<Type<unknown> | null> {
  const widgets = inject(GIT_WIDGETS);
  const toasts = inject(ToastCenter);
  const i18n = inject(I18nService);
  const type = signal<Type<unknown> | null>(null);
  widgets?.chip().then(
    (chip) => type.set(chip),
    () => toasts.error(i18n.t('app.loadFailed'), { key: 'load-failure' }),
  );
  return type.asReadonly();
}

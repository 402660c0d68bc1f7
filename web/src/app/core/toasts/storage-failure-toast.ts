// Shows the page storage's failed writes as one error toast, in the window's language.
import { Injectable, effect, inject, untracked } from '@angular/core';
import { I18nService } from '../i18n/i18n.service';
import { PageStorage } from '../storage/page-storage';
import { ToastCenter } from './toast-center';

@Injectable({ providedIn: 'root' })
export class StorageFailureToast {
  constructor() {
    const storage = inject(PageStorage);
    const i18n = inject(I18nService);
    const toasts = inject(ToastCenter);
    effect(() => {
      const failure = storage.lastFailure();
      if (!failure) return;
      untracked(() =>
        toasts.error(i18n.t('common.storageFull'), { detail: failure.keys.join(', '), key: 'storage-full' }),
      );
    });
  }
}

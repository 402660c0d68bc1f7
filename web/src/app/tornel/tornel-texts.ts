// Tornel's French texts come with its chunks (its screen, the scheduled scripts' watch), not with the window's first
// code; its English ones come with the rest of English.
import { inject } from '@angular/core';
import { I18nService } from '../core/i18n/i18n.service';
import { tornelFr } from './tornel.fr';

/** Called first thing by each of Tornel's entry points; adding it again does nothing. */
export function addTornelTexts(): void {
  inject(I18nService).addFrench('tornel', tornelFr);
}

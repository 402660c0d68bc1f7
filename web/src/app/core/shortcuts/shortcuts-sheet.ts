// The sheet of every keyboard shortcut of the window, shown while the registry's list is open.
import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { Modal } from '../forms/modal';
import { I18nService } from '../i18n/i18n.service';
import { ShortcutRegistry } from './shortcut-registry';
import { ShortcutsList } from './shortcuts-list';

@Component({
  selector: 'app-shortcuts-sheet',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Modal, ShortcutsList],
  template: `
    @if (registry.listOpen()) {
      <app-modal
        data-testid="shortcuts-sheet"
        size="xl"
        icon="keyboard"
        [title]="i18n.t('explorer.sheet.title')"
        [subtitle]="i18n.t('explorer.sheet.subtitle')"
        [label]="i18n.t('explorer.sheet.label')"
        (closed)="registry.closeList()"
      >
        <app-shortcuts-list />
      </app-modal>
    }
  `,
})
export class ShortcutsSheet {
  protected readonly registry = inject(ShortcutRegistry);
  protected readonly i18n = inject(I18nService);
}

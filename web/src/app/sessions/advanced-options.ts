// The per-server options of the connect form: the key file, and the environment and guard markers.
import { ChangeDetectionStrategy, Component, inject, input, model } from '@angular/core';
import { I18nService } from '../core/i18n/i18n.service';
import { TextField } from '../core/forms/text-field';
import { ServerMarkerChoices } from './server-marker-choices';

@Component({
  selector: 'app-advanced-options',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [TextField, ServerMarkerChoices],
  template: `
    @if (showKeyField()) {
      <section class="group">
        <h3 class="heading">{{ i18n.t('advanced.authentication') }}</h3>
        <app-text-field
          placeholder="~/.ssh/id_ed25519"
          [label]="i18n.t('advanced.keyPath')"
          [hint]="i18n.t('advanced.keyPathHint')"
          [(value)]="keyPath"
        />
      </section>
    }
    <section class="group">
      <h3 class="heading">{{ i18n.t('advanced.thisServer') }}</h3>
      <app-server-marker-choices [(environment)]="environment" [(protection)]="protection" />
    </section>
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      gap: var(--space-md);
    }
    .group {
      display: flex;
      flex-direction: column;
      gap: var(--space-xs);
    }
    .heading {
      margin: 0;
      font-size: 12px;
      font-weight: 700;
      letter-spacing: 0.04em;
      text-transform: uppercase;
      color: var(--text-faint);
    }
  `,
})
export class AdvancedOptions {
  protected readonly i18n = inject(I18nService);
  readonly showKeyField = input(false);
  readonly keyPath = model('');
  readonly environment = model<string | null>(null);
  readonly protection = model<string | null>(null);
}

// Host, user and port of a server, with the probe that tells whether it answers: the same in the connect form and
// the profile dialog, each with its own test ids.
import { ChangeDetectionStrategy, Component, inject, input, model } from '@angular/core';
import { I18nService } from '../core/i18n/i18n.service';
import { TextField } from '../core/forms/text-field';
import type { Protocol } from './connect-request';
import { ServerProbe } from './server-probe';

@Component({
  selector: 'app-server-address-fields',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [TextField, ServerProbe],
  template: `
    <app-text-field
      [label]="i18n.t('connect.fields.host')"
      [placeholder]="i18n.t('connect.fields.hostPlaceholder')"
      [attr.data-testid]="hostTestId()"
      [(value)]="host"
    />
    <div class="row">
      <app-text-field
        [label]="i18n.t('connect.fields.user')"
        [placeholder]="i18n.t('connect.fields.userPlaceholder')"
        [attr.data-testid]="userTestId()"
        [(value)]="user"
      />
      <app-text-field
        placeholder="22"
        type="number"
        [label]="i18n.t('connect.fields.port')"
        [attr.data-testid]="portTestId()"
        [(value)]="port"
      />
    </div>
    <app-server-probe [host]="host()" [port]="port()" [protocol]="protocol()" />
  `,
  styles: `
    /* The fields sit in the form's own column, spaced like its other fields. */
    :host {
      display: contents;
    }
    .row {
      display: grid;
      grid-template-columns: 1fr 96px;
      gap: var(--space-sm);
    }
  `,
})
export class ServerAddressFields {
  protected readonly i18n = inject(I18nService);
  readonly protocol = input.required<Protocol>();
  readonly host = model.required<string>();
  readonly user = model.required<string>();
  readonly port = model.required<string>();
  readonly hostTestId = input.required<string>();
  readonly userTestId = input.required<string>();
  readonly portTestId = input.required<string>();
}

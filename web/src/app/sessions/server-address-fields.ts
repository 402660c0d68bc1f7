// Host, user and port of a server, with the probe that tells whether it answers: the same in the connect form and
// the profile dialog, each with its own test ids.
import { ChangeDetectionStrategy, Component, input, model } from '@angular/core';
import { TextField } from '../core/forms/text-field';
import type { Protocol } from './connect-request';
import { ServerProbe } from './server-probe';

@Component({
  selector: 'app-server-address-fields',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [TextField, ServerProbe],
  template: `
    <app-text-field label="Hôte" placeholder="serveur.exemple.fr" [attr.data-testid]="hostTestId()" [(value)]="host" />
    <div class="row">
      <app-text-field label="Utilisateur" placeholder="nocher" [attr.data-testid]="userTestId()" [(value)]="user" />
      <app-text-field label="Port" placeholder="22" type="number" [attr.data-testid]="portTestId()" [(value)]="port" />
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
  readonly protocol = input.required<Protocol>();
  readonly host = model.required<string>();
  readonly user = model.required<string>();
  readonly port = model.required<string>();
  readonly hostTestId = input.required<string>();
  readonly userTestId = input.required<string>();
  readonly portTestId = input.required<string>();
}

// The SFTP / FTP choice of the connect form and the profile dialog. Switching moves a port left at the old protocol's
// default to the new one's.
import { ChangeDetectionStrategy, Component, computed, inject, model } from '@angular/core';
import { I18nService } from '../core/i18n/i18n.service';
import { ChoiceGroup, type Choice } from './choice-group';
import type { Protocol } from './connect-request';
import { portAfterProtocolChange } from './profile';

const PROTOCOL_CHOICES: readonly Choice<Protocol>[] = [
  { value: 'sftp', label: 'SFTP' },
  { value: 'ftp', label: 'FTP' },
];

@Component({
  selector: 'app-protocol-choice',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ChoiceGroup],
  template: `
    <app-choice-group
      [ariaLabel]="i18n.t('connect.fields.protocol')"
      [choices]="choices"
      [value]="shown()"
      (valueChange)="choose($event)"
    />
  `,
})
export class ProtocolChoice {
  readonly protocol = model.required<Protocol>();
  readonly port = model.required<string>();

  protected readonly i18n = inject(I18nService);
  protected readonly choices = PROTOCOL_CHOICES;
  // An FTPS profile shows as FTP until another protocol is chosen.
  protected readonly shown = computed<Protocol>(() => (this.protocol() === 'sftp' ? 'sftp' : 'ftp'));

  protected choose(value: Protocol): void {
    if (value === this.shown()) return;
    this.port.set(portAfterProtocolChange(this.port(), this.protocol(), value));
    this.protocol.set(value);
  }
}

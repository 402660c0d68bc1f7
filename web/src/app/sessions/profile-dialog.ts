// Adding or editing a saved server. Loaded on demand; the secret field is the only place a secret lives, and only
// until the save.
import { ChangeDetectionStrategy, Component, computed, effect, inject, input, output, signal } from '@angular/core';
import { Button } from '../core/forms/button';
import { Modal } from '../core/forms/modal';
import { TextField } from '../core/forms/text-field';
import { I18nService } from '../core/i18n/i18n.service';
import { BadgeButton } from './badge-button';
import { ChoiceGroup, type Choice } from './choice-group';
import type { BadgeValue } from './server-badge-dialog';
import type { Protocol } from './connect-request';
import type { Profile } from './profile';
import { formIsValid, saveProfileForm, type ProfileForm } from './profile-edit';
import { ProfileStore } from './profile-store';
import { ProtocolChoice } from './protocol-choice';
import { ServerAddressFields } from './server-address-fields';
import { ServerMarkerChoices } from './server-marker-choices';

@Component({
  selector: 'app-profile-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [
    Modal,
    TextField,
    Button,
    ChoiceGroup,
    ProtocolChoice,
    ServerAddressFields,
    ServerMarkerChoices,
    BadgeButton,
  ],
  template: `
    <app-modal
      size="md"
      data-testid="profile-dialog"
      [title]="profile() ? i18n.t('connection.editServer') : i18n.t('connect.addServer')"
      [subtitle]="profile() ? i18n.t('connection.dialog.editSubtitle') : i18n.t('connection.dialog.addSubtitle')"
      (closed)="done.emit()"
    >
      <form class="fields" (submit)="$event.preventDefault(); save()">
        <app-protocol-choice [(protocol)]="protocol" [(port)]="port" />
        <app-text-field
          [label]="i18n.t('connect.profileName')"
          placeholder="prod"
          data-testid="profile-name"
          [autofocus]="true"
          [(value)]="name"
        />
        <app-server-address-fields
          hostTestId="profile-host"
          userTestId="profile-user"
          portTestId="profile-port"
          [protocol]="protocol()"
          [(host)]="host"
          [(user)]="user"
          [(port)]="port"
        />
        <app-badge-button [name]="name()" [icon]="icon()" [logo]="logo()" (changed)="setBadge($event)" />
        @if (protocol() === 'sftp') {
          <app-choice-group
            [ariaLabel]="i18n.t('connection.auth')"
            [choices]="authChoices"
            [value]="authMethod()"
            (valueChange)="chooseAuth($event)"
          />
        }
        <app-text-field
          type="password"
          data-testid="profile-secret"
          [label]="secretLabel()"
          [hint]="secretHint()"
          [(value)]="secret"
        />

        <button type="button" class="toggle" (click)="advanced.set(!advanced())">
          {{ advanced() ? '− ' : '+ ' }}{{ i18n.t('connect.advanced') }}
        </button>
        @if (advanced()) {
          @if (protocol() === 'sftp' && authMethod() === 'key') {
            <app-text-field
              placeholder="~/.ssh/id_ed25519"
              [label]="i18n.t('advanced.keyPath')"
              [hint]="i18n.t('advanced.keyPathHint')"
              [(value)]="keyPath"
            />
          }
          <app-server-marker-choices [(environment)]="environment" [(protection)]="protection" />
        }

        @if (error(); as text) {
          <p class="error" role="alert" data-testid="profile-error">{{ text }}</p>
        }
        <div class="actions">
          <app-button variant="ghost" (click)="done.emit()">{{ i18n.t('common.buttons.cancel') }}</app-button>
          <app-button type="submit" data-testid="profile-save" [disabled]="!valid()" [loading]="saving()">
            {{ profile() ? i18n.t('common.buttons.save') : i18n.t('common.buttons.add') }}
          </app-button>
        </div>
      </form>
    </app-modal>
  `,
  styles: `
    .fields {
      display: flex;
      flex-direction: column;
      gap: var(--space-sm);
    }
    .toggle {
      align-self: flex-start;
      padding: 4px var(--space-sm);
      border: 1px dashed var(--border);
      border-radius: var(--radius-sm);
      background: transparent;
      color: var(--text-muted);
      font: inherit;
      cursor: pointer;
    }
    .error {
      margin: 0;
      color: var(--danger);
      overflow-wrap: anywhere;
    }
    .actions {
      display: flex;
      justify-content: flex-end;
      gap: var(--space-xs);
    }
  `,
})
export class ProfileDialog {
  readonly profile = input<Profile | null>(null);
  readonly done = output<void>();

  protected readonly i18n = inject(I18nService);
  readonly #store = inject(ProfileStore);

  protected readonly authChoices: readonly Choice<'key' | 'password'>[] = [
    { value: 'key', label: this.i18n.t('misc.connect.sshKey') },
    { value: 'password', label: this.i18n.t('misc.connect.password') },
  ];

  protected readonly name = signal('');
  protected readonly protocol = signal<Protocol>('sftp');
  protected readonly host = signal('');
  protected readonly user = signal('');
  protected readonly port = signal('22');
  protected readonly authMethod = signal<'key' | 'password'>('key');
  protected readonly keyPath = signal('');
  protected readonly secret = signal('');
  protected readonly environment = signal<string | null>(null);
  protected readonly protection = signal<string | null>(null);
  protected readonly icon = signal<string | null>(null);
  protected readonly logo = signal<string | null>(null);
  protected readonly advanced = signal(false);
  protected readonly saving = signal(false);
  protected readonly error = signal<string | null>(null);

  readonly #form = computed<ProfileForm>(() => ({
    name: this.name(),
    protocol: this.protocol(),
    host: this.host(),
    user: this.user(),
    port: this.port(),
    authMethod: this.authMethod(),
    keyPath: this.keyPath(),
    secret: this.secret(),
    environment: this.environment(),
    protection: this.protection(),
    icon: this.icon(),
    logo: this.logo(),
  }));
  protected readonly valid = computed(() => formIsValid(this.#form()));

  protected readonly secretLabel = computed(() =>
    this.i18n.t(
      this.protocol() === 'sftp' && this.authMethod() === 'key'
        ? 'connect.secret.passphrase'
        : 'connect.secret.account',
    ),
  );
  protected readonly secretHint = computed(() => {
    if (this.profile()) return this.i18n.t('connection.dialog.secretKept');
    if (this.protocol() === 'sftp' && this.authMethod() === 'key') return this.i18n.t('connect.secret.passphraseHint');
    return this.i18n.t('connection.dialog.secretStored');
  });

  constructor() {
    effect(() => {
      const profile = this.profile();
      this.name.set(profile?.name ?? '');
      this.protocol.set(profile?.protocol ?? 'sftp');
      this.host.set(profile?.host ?? '');
      this.user.set(profile?.user ?? '');
      this.port.set(profile ? String(profile.port) : '22');
      this.authMethod.set(profile?.authMethod ?? 'key');
      this.keyPath.set(profile?.keyPath ?? '');
      this.environment.set(profile?.environment ?? null);
      this.protection.set(profile?.protection ?? null);
      this.icon.set(profile?.icon ?? null);
      this.logo.set(profile?.logo ?? null);
      this.secret.set('');
      this.error.set(null);
      this.advanced.set(!!(profile?.environment || profile?.protection || profile?.keyPath));
    });
  }

  protected setBadge(badge: BadgeValue): void {
    this.icon.set(badge.icon);
    this.logo.set(badge.logo);
  }

  protected chooseAuth(method: 'key' | 'password'): void {
    if (method === this.authMethod()) return;
    this.authMethod.set(method);
    this.secret.set('');
  }

  protected async save(): Promise<void> {
    if (!this.valid() || this.saving()) return;
    this.saving.set(true);
    const outcome = await saveProfileForm(this.#store, this.#form(), this.profile());
    this.saving.set(false);
    if (outcome === true) {
      this.secret.set('');
      this.done.emit();
    } else if (outcome === false) this.error.set(this.#store.error());
    else this.error.set(this.i18n.t('connection.profileTaken', { name: outcome.takenBy.name }));
  }
}

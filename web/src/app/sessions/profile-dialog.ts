// Adding or editing a saved server. Loaded on demand; the secret field is the only place a secret lives, and only
// until the save.
import { ChangeDetectionStrategy, Component, computed, effect, inject, input, output, signal } from '@angular/core';
import { Button } from '../core/forms/button';
import { Modal } from '../core/forms/modal';
import { TextField } from '../core/forms/text-field';
import { I18nService } from '../core/i18n/i18n.service';
import type { Protocol } from './connect-request';
import { portAfterProtocolChange, type Profile } from './profile';
import { formIsValid, saveProfileForm, type ProfileForm } from './profile-edit';
import { ProfileStore } from './profile-store';
import { ServerProbe } from './server-probe';
import { ENVIRONMENTS, PROTECTIONS, hintOf } from './server-markers';

@Component({
  selector: 'app-profile-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Modal, TextField, Button, ServerProbe],
  template: `
    <app-modal
      size="md"
      data-testid="profile-dialog"
      [title]="profile() ? i18n.t('connection.editServer') : i18n.t('connect.addServer')"
      [subtitle]="
        profile()
          ? 'Le serveur n’est pas touché : seule la fiche rangée dans Velmar change.'
          : 'L’entrée est rangée dans tes serveurs. Tu pourras t’y connecter ensuite.'
      "
      (closed)="done.emit()"
    >
      <form class="fields" (submit)="$event.preventDefault(); save()">
        <div class="choices" role="radiogroup" aria-label="Protocole">
          @for (choice of protocols; track choice.value) {
            <button
              type="button"
              role="radio"
              class="choice"
              [attr.aria-checked]="isProtocol(choice.value)"
              (click)="chooseProtocol(choice.value)"
            >
              {{ choice.label }}
            </button>
          }
        </div>
        <app-text-field
          label="Nom du profil"
          placeholder="prod"
          data-testid="profile-name"
          [autofocus]="true"
          [(value)]="name"
        />
        <app-text-field label="Hôte" placeholder="serveur.exemple.fr" data-testid="profile-host" [(value)]="host" />
        <div class="row">
          <app-text-field label="Utilisateur" placeholder="nocher" data-testid="profile-user" [(value)]="user" />
          <app-text-field label="Port" placeholder="22" type="number" data-testid="profile-port" [(value)]="port" />
        </div>
        <app-server-probe [host]="host()" [port]="port()" [protocol]="protocol()" />
        @if (protocol() === 'sftp') {
          <div class="choices" role="radiogroup" [attr.aria-label]="i18n.t('connection.auth')">
            <button
              type="button"
              role="radio"
              class="choice"
              [attr.aria-checked]="authMethod() === 'key'"
              (click)="chooseAuth('key')"
            >
              Clé SSH
            </button>
            <button
              type="button"
              role="radio"
              class="choice"
              [attr.aria-checked]="authMethod() === 'password'"
              (click)="chooseAuth('password')"
            >
              Mot de passe
            </button>
          </div>
        }
        <app-text-field
          type="password"
          data-testid="profile-secret"
          [label]="secretLabel()"
          [hint]="secretHint()"
          [(value)]="secret"
        />

        <button type="button" class="toggle" (click)="advanced.set(!advanced())">
          {{ advanced() ? '− Options avancées' : '+ Options avancées' }}
        </button>
        @if (advanced()) {
          @if (protocol() === 'sftp' && authMethod() === 'key') {
            <app-text-field
              label="Clé SSH"
              placeholder="~/.ssh/id_ed25519"
              hint="Vide : détection automatique dans ~/.ssh"
              [(value)]="keyPath"
            />
          }
          <span class="caption">Environnement</span>
          <div class="choices">
            @for (choice of environments; track choice.label) {
              <button
                type="button"
                class="choice"
                [class.danger]="choice.tone === 'danger'"
                [attr.aria-checked]="environment() === choice.value"
                (click)="environment.set(choice.value)"
              >
                {{ choice.label }}
              </button>
            }
          </div>
          <p class="hint">{{ environmentHint() }}</p>
          <span class="caption">Garde-fou</span>
          <div class="choices">
            @for (choice of protections; track choice.label) {
              <button
                type="button"
                class="choice"
                [attr.aria-checked]="protection() === choice.value"
                (click)="protection.set(choice.value)"
              >
                {{ choice.label }}
              </button>
            }
          </div>
          <p class="hint">{{ protectionHint() }}</p>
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
    .row {
      display: grid;
      grid-template-columns: 1fr 96px;
      gap: var(--space-sm);
    }
    .choices {
      display: flex;
      flex-wrap: wrap;
      gap: var(--space-2xs);
    }
    .choice,
    .toggle {
      padding: 4px var(--space-sm);
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: transparent;
      color: var(--text);
      font: inherit;
      cursor: pointer;
    }
    .choice[aria-checked='true'] {
      border-color: var(--accent);
      background: var(--state-selected);
    }
    .choice.danger[aria-checked='true'] {
      border-color: var(--danger);
      color: var(--danger);
    }
    .toggle {
      align-self: flex-start;
      border-style: dashed;
      color: var(--text-muted);
    }
    .caption {
      color: var(--text-muted);
      font-size: 12px;
    }
    .hint {
      margin: 0;
      color: var(--text-faint);
      font-size: 12px;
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

  protected readonly protocols: { value: Protocol; label: string }[] = [
    { value: 'sftp', label: 'SFTP' },
    { value: 'ftp', label: 'FTP' },
  ];
  protected readonly environments = ENVIRONMENTS;
  protected readonly protections = PROTECTIONS;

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
    this.protocol() === 'sftp' && this.authMethod() === 'key' ? 'Passphrase de la clé' : 'Mot de passe du compte',
  );
  protected readonly secretHint = computed(() => {
    if (this.profile()) return 'Vide : le secret déjà rangé au trousseau est conservé.';
    if (this.protocol() === 'sftp' && this.authMethod() === 'key') return "Vide si la clé n'est pas chiffrée";
    return 'Rangé dans le trousseau, jamais en clair';
  });
  protected readonly environmentHint = computed(() => hintOf(ENVIRONMENTS, this.environment()));
  protected readonly protectionHint = computed(() => hintOf(PROTECTIONS, this.protection()));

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

  protected isProtocol(value: Protocol): boolean {
    // An FTPS profile shows as FTP until another protocol is chosen.
    return value === 'ftp' ? this.protocol() !== 'sftp' : this.protocol() === value;
  }

  protected chooseProtocol(value: Protocol): void {
    if (this.isProtocol(value)) return;
    this.port.set(portAfterProtocolChange(this.port(), this.protocol(), value));
    this.protocol.set(value);
  }

  protected chooseAuth(method: 'key' | 'password'): void {
    if (method === this.authMethod()) return;
    this.authMethod.set(method);
    this.secret.set('');
  }

  protected async save(): Promise<void> {
    if (!this.valid() || this.saving()) return;
    this.saving.set(true);
    const ok = await saveProfileForm(this.#store, this.#form(), this.profile());
    this.saving.set(false);
    if (ok) {
      this.secret.set('');
      this.done.emit();
    } else this.error.set(this.#store.error());
  }
}

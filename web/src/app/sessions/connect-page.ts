// What a tab shows until its session is settled: the form to reach a server, the saved servers, the probe, the
// per-server options, the welcome and the crossing while a connection is made.
import {
  ChangeDetectionStrategy,
  Component,
  DOCUMENT,
  DestroyRef,
  afterNextRender,
  computed,
  effect,
  inject,
  signal,
  untracked,
  type WritableSignal,
} from '@angular/core';
import { localHomeDir } from '../core/local-folders';
import { openWindow } from '../core/window';
import { BrandMark } from '../core/brand-mark';
import { Icon } from '../core/controls/icon';
import { ContextMenuService } from '../core/context-menu/context-menu.service';
import type { MenuItem } from '../core/context-menu/menu-item';
import { DialogService } from '../core/dialogs/dialog-service';
import { Button } from '../core/forms/button';
import { TextField } from '../core/forms/text-field';
import { I18nService } from '../core/i18n/i18n.service';
import { SettingsStore } from '../core/settings/settings-store';
import { ToastCenter } from '../core/toasts/toast-center';
import { appVersion, injectedAppVersion } from '../core/window';
import { WindowBootService } from '../core/window-boot';
import { AdvancedOptions } from './advanced-options';
import { ChoiceGroup, type Choice } from './choice-group';
import { UpdateService } from '../core/updates/update.service';
import { WhatsNewService } from '../core/whats-new/whats-new.service';
import { ConnectFlow, requestFromProfile } from './connect-flow';
import { ConnectIntro, greetingKeyFor, userNameFromHome } from './connect-intro';
import { ConnectWelcome } from './connect-welcome';
import { LoginMotif } from './login-motif';
import type { ConnectRequest, Protocol } from './connect-request';
import { portFrom, profileId, type Profile } from './profile';
import { ProfileDialog } from './profile-dialog';
import { ProfileStore } from './profile-store';
import { ProtocolChoice } from './protocol-choice';
import { RemoteSession } from './remote-session';
import { ServerAddressFields } from './server-address-fields';
import { BadgeButton } from './badge-button';
import { ServerBadge } from './server-badge';
import { TabBarModel } from './tab-bar-model';
import { TabSessions } from './tab-sessions';
import { Traversal } from './traversal';

type Panel = 'form' | 'servers';

/** What the crossing names: the protocol, "://", the user and "@" when there is one, then the host. */
function destinationOf(protocol: Protocol, user: string, host: string): string {
  return `${protocol}://${user ? `${user}@` : ''}${host}`;
}

interface SecretField {
  label: string;
  hint: string;
  testId: string;
  value: WritableSignal<string>;
}

/** The dictionary key of what a saved server keeps in the keyring: nothing, a password or a key's passphrase. */
export function serverSecretKey(profile: Profile): string {
  if (!profile.hasSecret) return 'connect.servers.noSecret';
  return profile.authMethod === 'password' ? 'connect.servers.passwordStored' : 'connect.servers.keyStored';
}

@Component({
  selector: 'app-connect-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [
    BrandMark,
    TextField,
    Button,
    Icon,
    ChoiceGroup,
    ProtocolChoice,
    ServerAddressFields,
    AdvancedOptions,
    Traversal,
    ServerBadge,
    BadgeButton,
    ProfileDialog,
    ConnectWelcome,
    LoginMotif,
  ],
  template: `
    <div class="page" [attr.data-phase]="intro.phase()" data-testid="connect-page">
      <app-connect-welcome
        [phase]="intro.phase()"
        [done]="intro.done()"
        [greeting]="greeting()"
        [welcome]="welcome()"
      />
      @if (showMotif()) {
        @defer (on idle) {
          <app-login-motif [lit]="intro.phase() !== 'dark'" />
        }
      }

      <section class="card">
        <header class="head">
          <h1 class="mark">
            <!-- The mark and its pictures come after the first page. -->
            @defer (on immediate) {
              <app-brand-mark plate />
            }
            Velmar
          </h1>
          @if (intro.done()) {
            <p class="greeting-line">
              {{ greeting() }} <span class="muted">{{ welcome() }}</span>
            </p>
          }
        </header>

        @if (crossing()) {
          <app-traversal
            [active]="true"
            [landed]="remote.connectionId() !== null"
            [destination]="destination()"
            [cancellable]="remote.attempt()?.cancellable === true"
            (cancel)="remote.cancelConnect()"
          />
        } @else {
          @if (profiles.setAside(); as kept) {
            <div class="store-notice" role="alert" data-testid="profiles-set-aside">
              <div class="store-notice-text">
                <strong>{{ i18n.t('misc.profilesSetAside.title') }}</strong>
                <span>{{ i18n.t('misc.profilesSetAside.message') }}</span>
                <span class="store-notice-file">{{ kept }}</span>
              </div>
              <button
                type="button"
                class="row-button"
                data-testid="profiles-set-aside-close"
                [attr.aria-label]="i18n.t('common.buttons.close')"
                (click)="profiles.dismissSetAside()"
              >
                <app-icon name="x" [size]="14" />
              </button>
            </div>
          }
          @if (profiles.error(); as failure) {
            <div class="store-notice" role="alert" data-testid="profiles-error">
              <div class="store-notice-text">
                <span>{{ failure }}</span>
              </div>
              <button
                type="button"
                class="row-button"
                data-testid="profiles-error-close"
                [attr.aria-label]="i18n.t('common.buttons.close')"
                (click)="profiles.clearError()"
              >
                <app-icon name="x" [size]="14" />
              </button>
            </div>
          }
          <div class="panels" role="tablist">
            <button
              type="button"
              role="tab"
              data-testid="panel-form"
              [attr.aria-selected]="panel() === 'form'"
              (click)="panel.set('form')"
            >
              {{ i18n.t('connect.panels.form') }}
            </button>
            <button
              type="button"
              role="tab"
              data-testid="panel-servers"
              [attr.aria-selected]="panel() === 'servers'"
              (click)="panel.set('servers')"
            >
              {{
                profiles.profiles().length > 0
                  ? i18n.t('connect.panels.serversCount', { count: profiles.profiles().length })
                  : i18n.t('connect.panels.servers')
              }}
            </button>
          </div>

          @if (panel() === 'form') {
            <form class="form" (submit)="$event.preventDefault(); submit()">
              <app-protocol-choice [(protocol)]="protocol" [(port)]="port" />
              <app-server-address-fields
                hostTestId="connect-host"
                userTestId="connect-user"
                portTestId="connect-port"
                [protocol]="protocol()"
                [(host)]="host"
                [(user)]="user"
                [(port)]="port"
              />

              @if (protocol() === 'sftp') {
                <app-choice-group
                  [ariaLabel]="i18n.t('connection.auth')"
                  [choices]="authChoices()"
                  [value]="authMethod()"
                  (valueChange)="chooseAuth($event)"
                />
              }
              @let secret = secretField();
              <app-text-field
                type="password"
                [label]="secret.label"
                [hint]="secret.hint"
                [attr.data-testid]="secret.testId"
                [value]="secret.value()"
                (valueChange)="secret.value.set($event)"
              />
              @if (protocol() === 'ftp') {
                <p class="warning">{{ i18n.t('connect.ftpWarning') }}</p>
              }

              @if (!nameAsked()) {
                <button type="button" class="link" data-testid="connect-ask-name" (click)="nameAsked.set(true)">
                  {{ i18n.t('connect.askName') }}
                </button>
              } @else {
                <app-text-field
                  data-testid="connect-profile-name"
                  [label]="i18n.t('connect.profileName')"
                  [placeholder]="i18n.t('connect.profileNamePlaceholder')"
                  [ariaLabel]="i18n.t('misc.a11y.profilePlaceholder')"
                  [(value)]="profileName"
                />
                <app-badge-button
                  [name]="profileName()"
                  [icon]="icon()"
                  [logo]="logo()"
                  (changed)="icon.set($event.icon); logo.set($event.logo)"
                />
              }

              <div class="actions">
                @if (profileName().trim() !== '') {
                  <app-button
                    variant="ghost"
                    data-testid="connect-save"
                    [title]="i18n.t('connect.saveOnlyTitle')"
                    [disabled]="!canSubmit()"
                    (click)="saveOnly()"
                  >
                    {{ i18n.t('common.buttons.save') }}
                  </app-button>
                }
                <app-button type="submit" data-testid="connect-submit" [disabled]="!canSubmit()">
                  {{ i18n.t(busy() ? 'connect.submitting' : 'connect.submit') }}
                </app-button>
              </div>
            </form>

            @if (intro.done()) {
              <button
                type="button"
                class="advanced-toggle"
                data-testid="connect-advanced"
                [class.marked]="
                  environment() !== null ||
                  protection() !== null ||
                  keyPath().trim() !== '' ||
                  updates.updateAvailable()
                "
                [attr.aria-expanded]="advancedOpen()"
                [attr.aria-label]="i18n.t('misc.a11y.advanced')"
                (click)="advancedOpen.set(!advancedOpen())"
              >
                <app-icon name="settings" [size]="14" /> {{ i18n.t('connect.advanced') }}
              </button>
              @if (advancedOpen()) {
                <div class="sheet" data-testid="advanced-sheet">
                  <app-advanced-options
                    [showKeyField]="protocol() === 'sftp' && authMethod() === 'key'"
                    [(keyPath)]="keyPath"
                    [(environment)]="environment"
                    [(protection)]="protection"
                  />
                </div>
              }
            }
          } @else {
            <div class="servers" data-testid="servers">
              @for (profile of profiles.profiles(); track profile.id) {
                <div class="server" [attr.data-profile]="profile.id">
                  <button type="button" class="server-main" data-testid="server-row" (click)="connectProfile(profile)">
                    <app-server-badge [name]="profile.name" [icon]="profile.icon" [logo]="profile.logo" [size]="32" />
                    <span class="server-text">
                      <span class="server-name">{{ profile.name }}</span>
                      <span class="server-meta">{{ meta(profile) }}</span>
                    </span>
                    @if (profile.environment) {
                      <span class="env" [attr.data-env]="profile.environment">{{ profile.environment }}</span>
                    }
                  </button>
                  <button
                    type="button"
                    class="row-button"
                    data-testid="server-edit"
                    [attr.aria-label]="i18n.t('badge.edit')"
                    (click)="edit(profile)"
                  >
                    <app-icon name="pencil" [size]="14" />
                  </button>
                  <button
                    type="button"
                    class="row-button"
                    data-testid="server-delete"
                    [attr.aria-label]="i18n.t('connect.servers.delete')"
                    (click)="remove(profile)"
                  >
                    <app-icon name="trash-2" [size]="14" />
                  </button>
                  <button
                    type="button"
                    class="row-button"
                    data-testid="server-menu"
                    aria-haspopup="menu"
                    [attr.aria-label]="i18n.t('connect.servers.menu')"
                    (click)="openMenu($event, profile)"
                  >
                    <app-icon name="chevron-down" [size]="14" />
                  </button>
                </div>
              } @empty {
                <div class="empty">
                  <p class="empty-title">{{ i18n.t('connect.servers.emptyTitle') }}</p>
                  <p class="muted">{{ i18n.t('connect.servers.emptyHint') }}</p>
                  <app-button variant="ghost" (click)="panel.set('form')">{{
                    i18n.t('connection.newConnection')
                  }}</app-button>
                </div>
              }
              @if (profiles.profiles().length > 0) {
                <div class="servers-foot">
                  <app-button variant="ghost" data-testid="server-add" (click)="add()">{{
                    i18n.t('connect.addServer')
                  }}</app-button>
                  <span class="muted">{{ i18n.t('connect.servers.oneClick') }}</span>
                </div>
              }
            </div>
          }
        }
      </section>

      <footer class="foot">
        <button type="button" class="version-link" data-testid="connect-version" (click)="whatsNew.show()">
          {{ i18n.t('connect.footer', { version: version() }) }}
        </button>
        @if (intro.done() && !reducedMotion) {
          <button type="button" class="motion-switch" data-testid="motion-switch" (click)="toggleMotion()">
            {{ i18n.t(settings.loginMotion() ? 'connect.motion.off' : 'connect.motion.on') }}
          </button>
        }
      </footer>
    </div>

    @if (dialogOpen()) {
      @defer {
        <app-profile-dialog [profile]="editing()" (done)="dialogOpen.set(false)" />
      }
    }
  `,
  styles: `
    :host {
      display: block;
      height: 100%;
    }
    .page {
      position: relative;
      display: grid;
      place-items: center;
      min-height: 100%;
      padding: var(--space-lg);
      overflow: auto;
    }
    .muted {
      color: var(--text-muted);
    }
    .card {
      position: relative;
      z-index: 1;
      display: flex;
      flex-direction: column;
      gap: var(--space-md);
      width: min(440px, 100%);
      padding: var(--space-lg);
      border: 1px solid var(--border);
      border-radius: var(--radius-lg);
      background: var(--elev-1);
      box-shadow: var(--shadow-md);
    }
    .head {
      display: flex;
      flex-direction: column;
      gap: var(--space-2xs);
    }
    .mark {
      display: flex;
      align-items: center;
      gap: var(--space-xs);
      margin: 0;
      font-size: 20px;
      font-weight: 900;
      letter-spacing: 0.04em;
    }
    .greeting-line {
      margin: 0;
    }
    .panels {
      display: flex;
      gap: var(--space-2xs);
      border-bottom: 1px solid var(--border);
    }
    .panels button {
      padding: 6px var(--space-sm);
      border: 0;
      border-bottom: 2px solid transparent;
      background: none;
      color: var(--text-muted);
      font: inherit;
      cursor: pointer;
    }
    .panels button[aria-selected='true'] {
      border-bottom-color: var(--accent);
      color: var(--text);
    }
    .form {
      display: flex;
      flex-direction: column;
      gap: var(--space-sm);
    }
    .store-notice {
      display: flex;
      align-items: flex-start;
      gap: var(--space-sm);
      margin-bottom: var(--space-sm);
      padding: var(--space-xs) var(--space-sm);
      border: 1px solid var(--danger);
      border-radius: var(--radius-sm);
      background: var(--danger-bg);
      color: var(--text);
      font-size: 12px;
    }
    .store-notice-text {
      display: flex;
      flex: 1;
      flex-direction: column;
      gap: 2px;
      min-width: 0;
    }
    .store-notice-text strong {
      color: var(--danger);
    }
    .store-notice-file {
      font-family: var(--font-mono);
      overflow-wrap: anywhere;
    }
    .warning {
      margin: 0;
      padding: var(--space-xs) var(--space-sm);
      border-radius: var(--radius-sm);
      background: var(--warning-bg);
      color: var(--warning);
      font-size: 12px;
    }
    .link {
      align-self: flex-start;
      padding: 0;
      border: 0;
      background: none;
      color: var(--accent);
      font: inherit;
      cursor: pointer;
    }
    .actions {
      display: flex;
      justify-content: flex-end;
      gap: var(--space-xs);
    }
    .advanced-toggle {
      display: inline-flex;
      align-items: center;
      gap: var(--space-2xs);
      align-self: flex-start;
      padding: 4px var(--space-sm);
      border: 1px solid var(--border);
      border-radius: 999px;
      background: var(--elev-2);
      color: var(--text-muted);
      font: inherit;
      font-size: 12px;
      cursor: pointer;
    }
    .advanced-toggle.marked {
      color: var(--accent);
    }
    .sheet {
      padding: var(--space-md);
      border: 1px solid var(--border);
      border-radius: var(--radius-md);
      background: var(--elev-2);
    }
    .servers {
      display: flex;
      flex-direction: column;
      gap: var(--space-2xs);
    }
    .server {
      position: relative;
      display: flex;
      align-items: center;
      gap: var(--space-2xs);
    }
    .server-main {
      display: flex;
      flex: 1;
      align-items: center;
      gap: var(--space-sm);
      min-width: 0;
      padding: var(--space-xs);
      border: 1px solid transparent;
      border-radius: var(--radius-md);
      background: none;
      color: var(--text);
      font: inherit;
      text-align: left;
      cursor: pointer;
    }
    .server-text {
      display: flex;
      flex: 1;
      flex-direction: column;
      min-width: 0;
    }
    .server-name {
      font-weight: 600;
    }
    .server-meta {
      color: var(--text-muted);
      font-size: 12px;
    }
    .env {
      padding: 1px 6px;
      border-radius: var(--radius-sm);
      background: var(--elev-2);
      font-size: 11px;
      text-transform: uppercase;
    }
    .env[data-env='prod'] {
      background: var(--danger-bg);
      color: var(--danger);
    }
    .env[data-env='staging'] {
      background: var(--warning-bg);
      color: var(--warning);
    }
    .row-button {
      display: inline-grid;
      padding: 7px;
      border: 0;
      border-radius: var(--radius-sm);
      background: none;
      color: var(--text-muted);
      cursor: pointer;
    }
    .empty,
    .empty p {
      margin: 0;
    }
    .empty {
      display: flex;
      flex-direction: column;
      align-items: center;
      gap: var(--space-xs);
      padding: var(--space-md);
      text-align: center;
    }
    .empty-title {
      font-weight: 600;
    }
    .server-main:hover,
    .row-button:hover {
      background: var(--state-hover);
      color: var(--text);
    }
    .servers-foot {
      display: flex;
      align-items: center;
      justify-content: space-between;
      font-size: 12px;
    }
    .version-link,
    .motion-switch {
      padding: 0;
      border: 0;
      background: none;
      color: inherit;
      font: inherit;
      cursor: pointer;
    }
    .version-link:hover {
      color: var(--text);
    }
    .motion-switch:hover,
    .motion-switch:focus-visible {
      color: var(--text-muted);
      text-decoration: underline;
    }
    .foot {
      position: absolute;
      bottom: var(--space-sm);
      left: 50%;
      z-index: 1;
      display: flex;
      gap: var(--space-sm);
      transform: translateX(-50%);
      color: var(--text-faint);
      font-size: 12px;
    }
  `,
})
export class ConnectPage {
  protected readonly remote = inject(RemoteSession);
  protected readonly profiles = inject(ProfileStore);
  protected readonly i18n = inject(I18nService);
  readonly #flow = inject(ConnectFlow);
  readonly #dialogs = inject(DialogService);
  readonly #toasts = inject(ToastCenter);
  protected readonly whatsNew = inject(WhatsNewService);
  protected readonly updates = inject(UpdateService);
  readonly #tabs = inject(TabSessions);
  readonly #tabBar = inject(TabBarModel);
  readonly #boot = inject(WindowBootService);
  readonly #menu = inject(ContextMenuService);

  protected readonly reducedMotion = globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches === true;
  protected readonly intro = new ConnectIntro(this.#boot.isMain, this.reducedMotion);
  protected readonly settings = inject(SettingsStore);
  protected readonly showMotif = computed(() => this.settings.loginMotion() && !this.reducedMotion);

  protected readonly panel = signal<Panel>('form');
  protected readonly protocol = signal<Protocol>('sftp');
  protected readonly host = signal('');
  protected readonly port = signal('22');
  protected readonly user = signal('');
  protected readonly passphrase = signal('');
  protected readonly keyPath = signal('');
  protected readonly password = signal('');
  protected readonly authMethod = signal<'key' | 'password'>('key');
  protected readonly environment = signal<string | null>(null);
  protected readonly protection = signal<string | null>(null);
  protected readonly profileName = signal('');
  protected readonly icon = signal<string | null>(null);
  protected readonly logo = signal<string | null>(null);
  protected readonly nameAsked = signal(false);
  protected readonly advancedOpen = signal(false);
  readonly #destination = signal('');
  protected readonly busy = signal(false);
  protected readonly dialogOpen = signal(false);
  protected readonly editing = signal<Profile | null>(null);
  protected readonly version = signal(injectedAppVersion() ?? '');
  readonly #userName = signal<string | null>(null);

  // Every connect of this tab, started here or elsewhere (a tab opened on a profile, a window's boot profile).
  protected readonly crossing = computed(
    () => this.busy() || this.remote.attempt() !== null || this.remote.connectionId() !== null,
  );
  protected readonly destination = computed(() => {
    const attempt = this.remote.attempt();
    if (this.busy() || attempt === null) return this.#destination();
    const profile = this.profiles.find(attempt.profileId);
    return profile?.name ?? destinationOf(attempt.protocol, attempt.user, attempt.host);
  });
  protected readonly canSubmit = computed(
    () => this.host().trim() !== '' && this.user().trim() !== '' && !this.busy() && !this.remote.loading(),
  );
  protected readonly authChoices = computed<readonly Choice<'key' | 'password'>[]>(() => [
    { value: 'key', label: this.i18n.t('misc.connect.sshKey') },
    { value: 'password', label: this.i18n.t('misc.connect.password') },
  ]);
  // The one secret the form asks for: the key's passphrase, the SSH account's password or the FTP password.
  protected readonly secretField = computed<SecretField>(() => {
    const t = (key: string) => this.i18n.t(`connect.secret.${key}`);
    if (this.protocol() !== 'sftp')
      return { label: t('ftp'), hint: t('ftpHint'), testId: 'connect-password', value: this.password };
    return this.authMethod() === 'key'
      ? { label: t('passphrase'), hint: t('passphraseHint'), testId: 'connect-passphrase', value: this.passphrase }
      : { label: t('account'), hint: t('accountHint'), testId: 'connect-password', value: this.password };
  });
  protected readonly greeting = computed(() =>
    this.i18n.t(greetingKeyFor(new Date().getHours(), this.#userName()), { name: this.#userName() }),
  );
  protected readonly welcome = computed(() =>
    this.i18n.t(
      this.profiles.profiles().length > 0 ? 'connect.greeting.welcomeBack' : 'connect.greeting.welcomeAboard',
    ),
  );

  constructor() {
    const document = inject(DOCUMENT);
    afterNextRender(() => this.intro.start(document));
    // Each tab's error is its own toast, shown only while that tab is in front. The saved servers' failures are told
    // above the form instead, where no lasting toast covers its buttons.
    const errorKey = `connect-error:${this.remote.sessionId}`;
    inject(DestroyRef).onDestroy(() => {
      this.intro.destroy();
      this.#toasts.dismissKey(errorKey);
    });

    effect(() => {
      const text = this.#isShown() ? this.remote.error() : null;
      // The toast list is a signal too: reading it here would make the effect feed itself.
      untracked(() => {
        if (text !== null) this.#toasts.error(text, { key: errorKey, sticky: true });
        else this.#toasts.dismissKey(errorKey);
      });
    });

    void this.#start();
  }

  async #start(): Promise<void> {
    const loaded = this.profiles.load();
    localHomeDir().then(
      (home) => this.#userName.set(userNameFromHome(home)),
      () => {},
    );
    if (this.version() === '')
      appVersion().then(
        (version) => this.version.set(version),
        () => {},
      );
    await loaded;
    // Only the first tab of an extra window connects the profile it was opened for.
    if (this.#boot.isMain || this.#tabs.sessions()[0]?.remote() !== this.remote) return;
    const bootProfile = await this.#boot.answer;
    const profile = this.profiles.find(bootProfile);
    if (profile && this.remote.connectionId() === null) await this.connectProfile(profile);
  }

  #isShown(): boolean {
    return this.#tabs.focused()?.remote() === this.remote;
  }

  protected meta(profile: Profile): string {
    return `${profile.protocol ?? 'sftp'} · ${this.i18n.t(serverSecretKey(profile))}`;
  }

  protected chooseAuth(method: 'key' | 'password'): void {
    this.authMethod.set(method);
    if (method === 'key') this.password.set('');
    else this.passphrase.set('');
  }

  #secret(): string {
    return this.secretField().value();
  }

  #keyPathValue(): string | null {
    const keyPath = this.keyPath().trim();
    return this.protocol() === 'sftp' && this.authMethod() === 'key' && keyPath !== '' ? keyPath : null;
  }

  protected async submit(): Promise<void> {
    if (!this.canSubmit()) return;
    const protocol = this.protocol();
    const port = portFrom(this.port(), protocol);
    const secret = this.#secret();
    const keyAuth = protocol === 'sftp' && this.authMethod() === 'key';
    const host = this.host().trim();
    const user = this.user().trim();
    this.#destination.set(destinationOf(protocol, user, host));
    const request: ConnectRequest = {
      protocol,
      host,
      port,
      user,
      keyPath: this.#keyPathValue(),
      keyPassphrase: keyAuth && secret !== '' ? secret : null,
      password: !keyAuth && secret !== '' ? secret : null,
      authMethod: protocol === 'sftp' ? this.authMethod() : null,
      profileId: null,
      environment: this.environment(),
      protection: this.protection(),
    };
    await this.#connect(request);
    if (this.remote.connectionId() === null) return;
    if (this.profileName().trim() !== '') {
      await this.#saveForm();
      this.#reportSaveFailure();
    }
    this.#resetForm();
  }

  protected async saveOnly(): Promise<void> {
    if (!this.canSubmit() || this.profileName().trim() === '') return;
    await this.#saveForm();
    if (this.profiles.error() !== null) return;
    this.#resetForm();
    this.panel.set('servers');
  }

  // The page goes once the session is settled, and its own error toast with it: a save that failed after the
  // connection gets a toast of its own, or the user would believe the server was saved.
  #reportSaveFailure(): void {
    const error = this.profiles.error();
    if (error === null) return;
    this.profiles.clearError();
    this.#toasts.error(this.i18n.t('connect.saveFailed'), { key: 'profile-save-failed', detail: error, sticky: true });
  }

  async #saveForm(): Promise<void> {
    const protocol = this.protocol();
    const id = profileId(protocol, this.user(), this.host(), portFrom(this.port(), protocol));
    const existing = this.profiles.find(id);
    const secret = this.#secret();
    const record: Profile = {
      ...(existing ?? {}),
      id,
      name: this.profileName().trim(),
      host: this.host().trim(),
      port: portFrom(this.port(), protocol),
      user: this.user().trim(),
      keyPath: this.#keyPathValue(),
      hasSecret: secret !== '' ? true : (existing?.hasSecret ?? false),
      protocol,
      environment: this.environment(),
      protection: this.protection(),
      authMethod: protocol === 'sftp' ? this.authMethod() : 'password',
      icon: this.icon(),
      logo: this.logo(),
    };
    await this.profiles.save(record, secret === '' ? null : secret, null);
  }

  #resetForm(): void {
    this.protocol.set('sftp');
    this.authMethod.set('key');
    this.host.set('');
    this.user.set('');
    this.passphrase.set('');
    this.password.set('');
    this.keyPath.set('');
    this.port.set('22');
    this.environment.set(null);
    this.protection.set(null);
    this.profileName.set('');
    this.icon.set(null);
    this.logo.set(null);
    this.nameAsked.set(false);
  }

  protected async connectProfile(profile: Profile): Promise<void> {
    if (this.busy() || this.remote.loading()) return;
    this.#destination.set(profile.name);
    await this.#connect(requestFromProfile(profile));
  }

  async #connect(request: ConnectRequest): Promise<void> {
    this.busy.set(true);
    try {
      await this.#flow.connectSessionWithTrust(this.remote, request);
    } finally {
      this.busy.set(false);
    }
  }

  // Opened under its button, keyboard or pointer alike, by the window's context menu: Escape, a click outside and
  // the arrows come with it.
  protected openMenu(event: MouseEvent, profile: Profile): void {
    const button = event.currentTarget as HTMLElement;
    const rect = button.getBoundingClientRect();
    const t = (key: string) => this.i18n.t(`connect.servers.${key}`);
    const items: MenuItem[] = [
      { label: t('connect'), icon: 'plug', action: () => void this.connectProfile(profile) },
      {
        label: this.i18n.t('misc.connect.openInWindow'),
        icon: 'external-link',
        action: () => this.openInWindow(profile),
      },
      { label: this.i18n.t('misc.connect.openInTab'), icon: 'plus', action: () => this.openInTab(profile) },
      { label: '', divider: true },
      { label: t('edit'), icon: 'pencil', action: () => this.edit(profile) },
      { label: t('rename'), icon: 'file-text', action: () => void this.rename(profile) },
      { label: t('delete'), icon: 'trash-2', danger: true, action: () => void this.remove(profile) },
    ];
    this.#menu.open(new MouseEvent('contextmenu', { clientX: rect.left, clientY: rect.bottom }), items);
  }

  protected openInWindow(profile: Profile): void {
    openWindow(profile.id).catch(() => {});
  }

  protected openInTab(profile: Profile): void {
    void this.#tabBar.openTab(profile.id);
  }

  protected toggleMotion(): void {
    this.settings.update({ loginMotion: !this.settings.loginMotion() });
  }

  protected add(): void {
    this.editing.set(null);
    this.dialogOpen.set(true);
  }

  protected edit(profile: Profile): void {
    this.editing.set(profile);
    this.dialogOpen.set(true);
  }

  protected async rename(profile: Profile): Promise<void> {
    const name = await this.#dialogs.prompt({
      title: this.i18n.t('connect.rename.title', { name: profile.name }),
      value: profile.name,
      confirmLabel: this.i18n.t('connect.rename.confirm'),
    });
    const trimmed = name?.trim() ?? '';
    if (trimmed === '' || trimmed === profile.name) return;
    await this.profiles.save({ ...profile, name: trimmed }, null);
  }

  protected async remove(profile: Profile): Promise<void> {
    const confirmed = await this.#dialogs.confirm({
      title: this.i18n.t('connect.delete.title', { name: profile.name }),
      message: this.i18n.t(profile.hasSecret ? 'connect.delete.withSecret' : 'connect.delete.withoutSecret'),
      confirmLabel: this.i18n.t('connect.delete.confirm'),
      danger: true,
    });
    if (confirmed) await this.profiles.delete(profile.id);
  }
}

import { ChangeDetectionStrategy, Component, DOCUMENT, inject } from '@angular/core';
import { Icon } from './core/controls/icon';
import { DialogHost } from './core/dialogs/dialog-host';
import { I18nService } from './core/i18n/i18n.service';
import { SETTINGS_SHORTCUT, isModalOpen, isTyping, matches } from './core/root-shortcuts';
import { SettingsPanel } from './core/settings/settings-panel';
import { SettingsStore } from './core/settings/settings-store';
import { ToastCenter } from './core/toasts/toast-center';
import { ToastHost } from './core/toasts/toast-host';
import { WindowBootService } from './core/window-boot';
import { WindowConfigSync } from './core/window-config-sync';

// The window's root. For now a plain page saying which window this is, with the window-wide overlays; the screens
// take the page's place later.
@Component({
  selector: 'app-root',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon, SettingsPanel, DialogHost, ToastHost],
  host: {
    '(document:keydown)': 'onKeydown($event)',
  },
  template: `
    <main class="shell">
      <h1 class="product">Velmar</h1>
      <p class="identity">
        {{ i18n.t('app.window.label') }} <strong data-testid="window-label">{{ boot.label }}</strong>
        <span class="role" data-testid="window-role" [attr.data-role]="boot.isMain ? 'main' : 'extra'">
          {{ i18n.t(boot.isMain ? 'app.window.main' : 'app.window.extra') }}
        </span>
      </p>
      @if (!boot.isMain) {
        <p class="boot">
          {{ i18n.t('app.window.bootProfile') }}
          <strong data-testid="boot-profile" [attr.data-settled]="boot.settled()">{{ boot.profileId() ?? '' }}</strong>
          @if (boot.settled() && boot.profileId() === null) {
            <span class="none">{{ i18n.t('app.window.noProfile') }}</span>
          }
        </p>
      }
      <button
        type="button"
        class="settings"
        data-testid="open-settings"
        [attr.aria-label]="i18n.t('app.openSettings')"
        [attr.title]="i18n.t('app.openSettings')"
        (click)="settings.openPanel()"
      >
        <app-icon name="settings" [size]="18" />
      </button>
    </main>

    @if (settings.panelOpen()) {
      <app-settings-panel />
    }
    <app-dialog-host />
    <app-toast-host />
  `,
  styles: `
    .shell {
      display: grid;
      place-content: center;
      justify-items: center;
      gap: var(--space-xs);
      min-height: 100vh;
      text-align: center;
    }
    .product {
      font-size: 2rem;
      font-weight: 900;
      letter-spacing: 0.04em;
    }
    .role,
    .none {
      color: var(--text-muted);
    }
    .settings {
      display: inline-flex;
      margin-top: var(--space-sm);
      padding: var(--space-xs);
      border: 1px solid var(--border);
      border-radius: var(--radius-md);
      background: var(--surface);
      color: var(--text-muted);
      cursor: pointer;
    }
    .settings:hover {
      background: var(--surface-hover);
      color: var(--text);
    }
  `,
})
export class App {
  protected readonly boot = inject(WindowBootService);
  readonly #document = inject(DOCUMENT);

  // Window-wide services, started in the root's order for the window's whole life.
  readonly #configSync = inject(WindowConfigSync);
  protected readonly settings = inject(SettingsStore);
  readonly #toasts = inject(ToastCenter);
  protected readonly i18n = inject(I18nService);

  constructor() {
    this.#configSync.start();
  }

  /**
   * The root's key binding for the settings shortcut, with the shortcut registry's rules (not while typing, not over
   * a modal); the registry takes this handler's place when it arrives.
   */
  protected onKeydown(event: KeyboardEvent): void {
    if (event.defaultPrevented || !matches(event, SETTINGS_SHORTCUT)) return;
    if (isTyping(event) || isModalOpen(this.#document)) return;
    event.preventDefault();
    this.settings.openPanel();
  }
}

// The strip along the bottom while the focused tab is connected: markers of the server, its connection, the way out,
// the panels that can be reopened and the settings.
import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { Icon } from '../core/controls/icon';
import { I18nService } from '../core/i18n/i18n.service';
import { SettingsStore } from '../core/settings/settings-store';
import { UpdateService } from '../core/updates/update.service';
import { CLOSED_PANELS } from './closed-panels';
import { LeaveConfirmation } from './leave-confirmation';
import { TabSessions } from './tab-sessions';

@Component({
  selector: 'app-status-bar',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon],
  template: `
    @if (remote(); as session) {
      <footer class="bar" data-testid="status-bar">
        @if (session.environment() === 'prod') {
          <span class="flag prod" [attr.title]="i18n.t('statusBar.prodTitle')">PROD</span>
        } @else if (session.environment() === 'staging') {
          <span class="flag staging" [attr.title]="i18n.t('statusBar.stagingTitle')">STAGING</span>
        }
        @if (session.protection() === 'readonly') {
          <span class="flag guard" [attr.title]="i18n.t('statusBar.readonlyTitle')">
            <app-icon name="lock" [size]="11" /> {{ i18n.t('statusBar.readonly') }}
          </span>
        } @else if (session.protection() === 'confirm') {
          <span class="flag guard" [attr.title]="i18n.t('statusBar.confirmTitle')">
            <app-icon name="lock" [size]="11" /> {{ i18n.t('statusBar.confirm') }}
          </span>
        }
        <span class="id" data-testid="status-connection" [attr.title]="session.connectionId()">{{
          session.connectionId()
        }}</span>
        <button
          type="button"
          class="button"
          data-testid="status-disconnect"
          [attr.title]="i18n.t('misc.a11y.disconnect')"
          [attr.aria-label]="i18n.t('misc.a11y.disconnect')"
          (click)="leave()"
        >
          <app-icon name="log-out" [size]="13" />
        </button>
        <span class="spacer"></span>
        <!-- The window's view switch, given by the root: this layer knows no screen. -->
        <ng-content />
        <span class="spacer"></span>
        @for (panel of closedPanels.list(); track panel.id) {
          <button
            type="button"
            class="button"
            data-testid="status-reopen"
            [attr.data-panel]="panel.id"
            [attr.title]="i18n.t('panels.reopen', { name: panel.name })"
            [attr.aria-label]="i18n.t('panels.reopenAria', { name: panel.name })"
            (click)="closedPanels.reopen(panel.id)"
          >
            <app-icon [name]="panel.icon" [size]="13" />
          </button>
        }
        @if (closedPanels.list().length > 0) {
          <span class="separator" aria-hidden="true"></span>
        }
        <button
          type="button"
          class="button"
          data-testid="open-settings"
          [attr.title]="i18n.t(updates.updateAvailable() ? 'app.settingsUpdate' : 'settingsPanel.title')"
          [attr.aria-label]="i18n.t(updates.updateAvailable() ? 'app.settingsUpdate' : 'app.openSettings')"
          (click)="settings.openPanel()"
        >
          <app-icon name="settings" [size]="13" />
          @if (updates.updateAvailable()) {
            <span class="update-mark" data-testid="status-update-mark" aria-hidden="true"></span>
          }
        </button>
      </footer>
    }
  `,
  styles: `
    .bar {
      display: flex;
      align-items: center;
      gap: var(--space-xs);
      height: 30px;
      padding: 0 var(--space-sm);
      border-top: 1px solid var(--border);
      background: var(--elev-1);
      font-size: 12px;
    }
    .flag {
      display: inline-flex;
      align-items: center;
      gap: 3px;
      padding: 1px 6px;
      border-radius: 3px;
      font-weight: 700;
    }
    .prod {
      background: var(--danger-solid);
      color: #fff;
      animation: pulse 2.4s ease-in-out infinite;
    }
    .staging,
    .guard {
      background: var(--warning-bg);
      color: var(--warning);
    }
    .id {
      overflow: hidden;
      color: var(--text-muted);
      font-family: var(--font-mono);
      text-overflow: ellipsis;
      white-space: nowrap;
    }
    .spacer {
      flex: 1;
    }
    .separator {
      width: 1px;
      height: 16px;
      margin: 0 var(--space-2xs);
      background: var(--border);
    }
    .button {
      display: inline-grid;
      place-items: center;
      width: 24px;
      height: 24px;
      border: 0;
      border-radius: var(--radius-sm);
      background: none;
      color: var(--text-muted);
      cursor: pointer;
    }
    .button {
      position: relative;
    }
    .update-mark {
      position: absolute;
      top: 3px;
      right: 3px;
      width: 6px;
      height: 6px;
      border-radius: 50%;
      background: var(--accent);
    }
    .button:hover {
      background: var(--state-hover);
      color: var(--text);
    }
    @keyframes pulse {
      50% {
        opacity: 0.55;
      }
    }
    @media (prefers-reduced-motion: reduce) {
      .prod {
        animation: none;
      }
    }
    @media (max-width: 720px) {
      .id {
        display: none;
      }
    }
  `,
})
export class StatusBar {
  protected readonly i18n = inject(I18nService);
  protected readonly settings = inject(SettingsStore);
  protected readonly updates = inject(UpdateService);
  readonly #tabs = inject(TabSessions);
  readonly #leave = inject(LeaveConfirmation);
  protected readonly closedPanels = inject(CLOSED_PANELS);

  protected readonly remote = computed(() => {
    const focused = this.#tabs.focused();
    return focused?.settled() ? focused.remote() : null;
  });

  protected async leave(): Promise<void> {
    const session = this.remote();
    if (!session) return;
    if (await this.#leave.confirmLeave(session)) await session.disconnect();
  }
}

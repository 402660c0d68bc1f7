import { ChangeDetectionStrategy, Component, computed, effect, inject, untracked } from '@angular/core';
import { appCommands } from './app-commands';
import { appShortcuts } from './app-shortcuts';
import { DockIconSync } from './look/dock-icon-sync';
import { HiddenAccentKeys } from './look/hidden-accent-keys';
import { Sparkles } from './look/decor/sparkles';
import { Starfield } from './look/decor/starfield';
import { Watermark } from './look/decor/watermark';
import { lookCommands } from './look/look-commands';
import { AppearanceService } from './look/appearance-service';
import { CustomThemeService } from './look/custom-theme-service';
import { DesignPanel } from './look/design/design-panel';
import { DesignService } from './look/design-service';
import { ThemeService } from './look/theme-service';
import { Icon } from './core/controls/icon';
import { DialogHost } from './core/dialogs/dialog-host';
import { I18nService } from './core/i18n/i18n.service';
import { SettingsPanel } from './core/settings/settings-panel';
import { SettingsStore } from './core/settings/settings-store';
import { ToastCenter } from './core/toasts/toast-center';
import { ToastHost } from './core/toasts/toast-host';
import { WindowConfigSync } from './core/window-config-sync';
import { ContextMenu } from './core/context-menu/context-menu';
import { ContextMenuService } from './core/context-menu/context-menu.service';
import { LoadFailure } from './core/toasts/load-failure';
import { PermissionsDialog } from './explorer/files/permissions-dialog';
import { OverwriteDialog } from './explorer/overwrite/overwrite-dialog';
import { ExplorerPage } from './explorer/page/explorer-page';
import { FavoriteDialog } from './explorer/panes/favorite-dialog';
import { FavoriteEditor } from './explorer/panes/favorite-editor';
import { PermissionsState } from './explorer/files/permissions-state';
import { OverwriteService } from './explorer/overwrite/overwrite-service';
import { ShortcutRegistry } from './core/shortcuts/shortcut-registry';
import { TooltipGuard } from './core/tooltip-guard';
import { ShortcutsSheet } from './core/shortcuts/shortcuts-sheet';
import { AppVersion } from './core/app-version';
import { ReportDialog } from './core/report/report-dialog';
import { ReportService } from './core/report/report.service';
import { UpdateAnnouncement } from './core/updates/update-announcement';
import { UpdateService } from './core/updates/update.service';
import { isMainWindow } from './core/window';
import { WhatsNew } from './core/whats-new/whats-new';
import { WhatsNewService } from './core/whats-new/whats-new.service';
import { SessionRecap } from './sessions/session-recap';
import { StatusBar } from './sessions/status-bar';
import { RemoteEditBar } from './tools/edit/remote-edit-bar';
import { TabBar } from './sessions/tab-bar';
import { TabHost } from './tab-host';
import { TabSessions } from './sessions/tab-sessions';
import { WindowCloseGuard } from './sessions/window-close-guard';
import { toolsPanels } from './tools/tools-panels';
import { PanelRegistry } from './workbench/panel-registry';
import { CommandPalette } from './workbench/palette/command-palette';
import { PaletteService } from './workbench/palette/palette-service';
import { PaletteCommands } from './workbench/palette/palette-commands';
import { TornelView } from './workbench/dock/tornel-view';
import { ViewSwitch } from './view-switch';
import { TornelPage } from './tornel/tornel-page';
import { TabTools } from './tab-tools-loader';

// The window's root: the tabs, each with its own session (the connect page until it is settled), the status bar,
// and the window-wide overlays.
@Component({
  selector: 'app-root',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [
    Icon,
    SettingsPanel,
    DesignPanel,
    Starfield,
    Sparkles,
    Watermark,
    DialogHost,
    ToastHost,
    TabBar,
    TabHost,
    StatusBar,
    RemoteEditBar,
    SessionRecap,
    ExplorerPage,
    ContextMenu,
    ShortcutsSheet,
    PermissionsDialog,
    OverwriteDialog,
    FavoriteDialog,
    ReportDialog,
    WhatsNew,
    CommandPalette,
    ViewSwitch,
    TornelPage,
    LoadFailure,
  ],
  host: {
    '(document:keydown)': 'onKeydown($event)',
  },
  template: `
    <app-starfield />
    <app-sparkles />
    @if (appearance.watermark() && tabs.focused().settled()) {
      <app-watermark />
    }
    <div class="shell" [class.designing]="design.open()" [attr.inert]="design.open() ? '' : null">
      <app-tab-bar />
      @if (workbenchOpened()) {
        <!-- Its own chunk: the connect page needs none of it. Drawn once the tabs have their explorer-side services;
             once there it stays, hidden while the focused tab is not settled, so panes, trees and scroll positions
             survive. -->
        @defer (when tabTools.loaded(); prefetch on immediate) {
          <app-explorer-page
            class="explorer"
            [hidden]="!tabs.focused().settled() || tornelShown()"
            [attr.inert]="tabs.focused().settled() && !tornelShown() ? null : ''"
          />
        } @error {
          <app-load-failure />
        }
      }
      <!-- Tornel's screen comes in its own chunk the first time it opens, and goes when it closes. -->
      @if (tornelShown()) {
        @defer (when tabTools.loaded(); prefetch on immediate) {
          <app-tornel-page class="explorer" />
        } @error {
          <app-load-failure (dismiss)="closeTornel()" />
        }
      }
      <main class="tabs" [class.pair]="tabs.displayed().length === 2" [hidden]="tabs.focused().settled()">
        @for (session of tabs.sessions(); track session.id) {
          <app-tab-host
            class="tab"
            [session]="session"
            [class.shown]="isDisplayed(session.id)"
            [attr.aria-hidden]="!isDisplayed(session.id)"
          />
        }
      </main>
      @if (tabs.focused().settled()) {
        <!-- Their own chunk, like the explorer's: the connect page shows neither. -->
        @defer (on immediate) {
          <app-status-bar><app-view-switch /></app-status-bar>
          <app-remote-edit-bar />
        } @error {
          <app-load-failure />
        }
      } @else {
        <div class="corner">
          <button
            type="button"
            class="settings"
            data-testid="open-settings"
            [attr.aria-label]="i18n.t('app.openSettings')"
            [attr.title]="i18n.t('app.openSettings')"
            (click)="settings.openPanel()"
          >
            <app-icon name="settings" [size]="14" />
          </button>
        </div>
      }
    </div>

    <!-- The panel comes in its own chunk, fetched once the window is idle; each opening makes it anew. -->
    @defer (when settings.panelOpen(); prefetch on idle) {
      @if (settings.panelOpen()) {
        <app-settings-panel />
      }
    } @error {
      <app-load-failure [wanted]="settings.panelOpen()" (dismiss)="settings.closePanel()" />
    }
    <!-- Design mode comes in its own chunk; the rest of the window waits beside it. -->
    @if (design.open()) {
      @defer {
        <app-design-panel />
      }
    }
    <app-session-recap />
    <!-- These dialogs come in their own chunks, fetched once the window is idle and drawn from their first opening;
         one that cannot be had is closed (the overwrite question answered with a cancel) so nothing waits on it. -->
    @defer (when permissionsOpen(); prefetch on idle) {
      <app-permissions-dialog />
    } @error {
      <app-load-failure [wanted]="permissionsOpen()" (dismiss)="closePermissions()" />
    }
    @defer (when favorites.state() !== null; prefetch on idle) {
      <app-favorite-dialog />
    } @error {
      <app-load-failure [wanted]="favorites.state() !== null" (dismiss)="favorites.close()" />
    }
    @defer (when overwrite.current() !== null; prefetch on idle) {
      <app-overwrite-dialog />
    } @error {
      <app-load-failure [wanted]="overwrite.current() !== null" (dismiss)="overwrite.settle('cancel')" />
    }
    <!-- Its own chunk, made anew at each opening, so closing forgets what was typed; opened over the settings, never
         inert. -->
    @if (reports.isOpen()) {
      @defer {
        <app-report-dialog />
      }
    }
    @defer (when shortcuts.listOpen(); prefetch on idle) {
      <app-shortcuts-sheet />
    } @error {
      <app-load-failure [wanted]="shortcuts.listOpen()" (dismiss)="shortcuts.closeList()" />
    }
    <!-- The sheet and its covers come in their own chunk the first time it opens. -->
    @if (whatsNew.open()) {
      @defer {
        <app-whats-new />
      }
    }
    <!-- The palette comes in its own chunk the first time it opens. -->
    @defer (when palette.open()) {
      <app-command-palette />
    }
    @defer (when menu.state() !== null; prefetch on idle) {
      <app-context-menu />
    } @error {
      <app-load-failure [wanted]="menu.state() !== null" (dismiss)="menu.close()" />
    }
    <app-dialog-host />
    <app-toast-host />
  `,
  styles: `
    .shell {
      display: flex;
      flex-direction: column;
      height: 100vh;
    }
    .shell.designing {
      margin-right: 340px;
    }
    .explorer {
      flex: 1;
      min-height: 0;
    }
    .tabs[hidden],
    .explorer[hidden] {
      display: none;
    }
    .tabs {
      position: relative;
      display: grid;
      flex: 1;
      min-height: 0;
    }
    .tabs.pair {
      grid-template-columns: 1fr 1fr;
      gap: 1px;
      background: var(--border);
    }
    .tab {
      display: none;
      background: var(--bg);
      overflow: auto;
    }
    .tab.shown {
      display: block;
    }
    .corner {
      display: flex;
      padding: 2px var(--space-sm);
    }
    .settings {
      display: inline-flex;
      margin-left: auto;
      padding: 3px;
      border: 0;
      border-radius: var(--radius-sm);
      background: none;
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
  // Window-wide services, started in the root's order for the window's whole life.
  readonly #configSync = inject(WindowConfigSync);
  // The look is on the root element before anything is drawn.
  readonly #themes = inject(ThemeService);
  protected readonly appearance = inject(AppearanceService);
  readonly #customTheme = inject(CustomThemeService);
  protected readonly design = inject(DesignService);
  protected readonly settings = inject(SettingsStore);
  protected readonly palette = inject(PaletteService);
  protected readonly reports = inject(ReportService);
  protected readonly whatsNew = inject(WhatsNewService);
  readonly #toasts = inject(ToastCenter);
  protected readonly i18n = inject(I18nService);
  protected readonly tabs = inject(TabSessions);
  protected readonly shortcuts = inject(ShortcutRegistry);
  protected readonly favorites = inject(FavoriteEditor);
  protected readonly menu = inject(ContextMenuService);
  protected readonly overwrite = inject(OverwriteService);
  readonly #closeGuard = inject(WindowCloseGuard);

  #workbenchOpened = false;
  /** True once any tab is settled, and never false again: the workbench is kept for the window's whole life. */
  readonly #tornel = inject(TornelView);
  /** The Tornel screen stands in for the explorer while its view is open over a settled tab. */
  protected readonly tornelShown = computed(() => this.#tornel.open() && this.tabs.focused()?.settled() === true);
  protected readonly workbenchOpened = computed(
    () => (this.#workbenchOpened ||= this.tabs.sessions().some((session) => session.settled())),
  );
  protected readonly tabTools = inject(TabTools);

  constructor() {
    this.#configSync.start();
    this.#closeGuard.start();
    inject(TooltipGuard).start();
    // Registered first: for the same chord the root's entry wins while its condition holds.
    this.shortcuts.register(appShortcuts());
    // Kept for the window's whole life, like the root itself.
    inject(PanelRegistry).register(toolsPanels());
    inject(PaletteCommands).register(appCommands());
    inject(PaletteCommands).register(lookCommands());
    inject(DockIconSync).start();
    inject(HiddenAccentKeys).start();
    inject(UpdateService).start();
    inject(UpdateAnnouncement).start();
    if (isMainWindow()) this.#showWhatsNewOnce();
    this.tabs.restore();
    // The tabs' explorer-side services are fetched once a tab is settled; after a failed fetch, a tab that settles
    // or takes the focus asks again.
    effect(() => {
      this.tabs.focused();
      if (this.tabs.sessions().some((session) => session.settled())) untracked(() => void this.tabTools.load());
    });
  }

  protected closeTornel(): void {
    this.#tornel.hide();
  }

  /** Once the version is known, the main window shows what changed since the last version seen. */
  #showWhatsNewOnce(): void {
    const version = inject(AppVersion);
    const watch = effect(() => {
      const current = version.current();
      if (current === '…') return;
      untracked(() => this.whatsNew.showIfUpdated());
      watch.destroy();
    });
  }

  /** The focused tab's permissions dialog, while it is open. */
  readonly #permissions = computed(() => this.tabs.focused()?.service(PermissionsState) ?? null);
  protected readonly permissionsOpen = computed(() => this.#permissions()?.state() != null);

  protected closePermissions(): void {
    this.#permissions()?.close();
  }

  protected isDisplayed(id: string): boolean {
    return this.tabs.displayed().some((session) => session.id === id);
  }

  /** The window's one key handler: Escape closes the shortcut sheet first, then the registry decides. */
  protected onKeydown(event: KeyboardEvent): void {
    if (event.defaultPrevented) return;
    if (event.key === 'Escape' && this.shortcuts.listOpen()) {
      event.preventDefault();
      this.shortcuts.closeList();
      return;
    }
    this.shortcuts.handle(event);
  }
}

// The working screen once a server is open: a dock of panels wired to the focused tab. One server pane per settled
// tab is built once and kept; after each render the displayed ones are moved into the dock's server slots and the
// others wait, hidden, in a holder, so a pane keeps its scroll and selection whatever happens to the layout.
import { NgComponentOutlet } from '@angular/common';
import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  afterRenderEffect,
  computed,
  effect,
  inject,
  untracked,
  viewChild,
  viewChildren,
} from '@angular/core';
import { I18nService } from '../../core/i18n/i18n.service';
import type { TabSession } from '../../sessions/tab-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { Dock } from '../dock/dock';
import { DockLayout } from '../dock/dock-service';
import { FileActions } from '../files/file-actions';
import { LocalFiles } from '../local/local-files';
import { ActivityLog } from '../panes/activity-log';
import { FavoritesPane } from '../panes/favorites-pane';
import { ServerPane } from '../server-pane/server-pane';
import { ShortcutRegistry } from '../shortcuts/shortcut-registry';
import { TransferPanel } from '../transfers/transfer-panel';
import { ServerTree } from '../tree/server-tree';
import { explorerShortcuts } from './explorer-shortcuts';
import { ExplorerState, scopeOfPanel } from './explorer-state';
import { LocalPanel } from './local-panel';
import { localUploadItems } from './local-upload-items';
import { PanelPlaceholder } from './panel-placeholder';

/** How long after two tabs are paired their second pane opens beside the first. */
export const SPLIT_OPEN_DELAY_MS = 620;

/** Panels whose features are not part of this version yet. */
const LATER_PANELS = ['logs', 'terminal', 'terminal2', 'modules', 'search', 'trash'] as const;

@Component({
  selector: 'app-explorer-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [
    NgComponentOutlet,
    Dock,
    LocalPanel,
    ServerTree,
    FavoritesPane,
    ActivityLog,
    TransferPanel,
    PanelPlaceholder,
  ],
  host: {
    'data-testid': 'explorer-page',
    '(pointerdown)': 'notePress($event)',
  },
  template: `
    @if (loading()) {
      <div class="loading-bar" aria-hidden="true"></div>
    }
    <app-dock class="explorer-dock" />
    <div data-dock-hangar="" hidden>
      <app-local-panel data-dock-panel="local" />
      <app-server-tree data-dock-panel="tree" />
      <div #serverSlot class="server-slot" data-dock-panel="server"></div>
      <div #server2Slot class="server-slot" data-dock-panel="server2"></div>
      <app-favorites-pane data-dock-panel="favorites" />
      <app-activity-log data-dock-panel="journal" />
      <app-transfer-panel data-dock-panel="transfers" />
      <app-panel-placeholder data-dock-panel="preview" [text]="previewText()" />
      @for (panel of laterPanels; track panel) {
        <app-panel-placeholder [attr.data-dock-panel]="panel" [text]="i18n.t('explorer.page.notYet')" />
      }
    </div>
    <div #paneHolder class="pane-holder" hidden>
      @for (session of paneSessions(); track session.id) {
        <ng-container
          *ngComponentOutlet="paneType; injector: session.injector() ?? undefined; inputs: { session: session }"
        />
      }
    </div>
  `,
  styles: `
    :host {
      position: relative;
      display: flex;
      flex-direction: column;
      height: 100%;
      min-height: 0;
    }
    .explorer-dock {
      flex: 1;
      min-height: 0;
    }
    .server-slot {
      display: flex;
      flex-direction: column;
    }
    .server-slot > * {
      flex: 1;
      min-height: 0;
    }
    .loading-bar {
      position: absolute;
      z-index: 5;
      top: 0;
      left: 0;
      width: 30%;
      height: 2px;
      background: var(--accent);
      animation: explorer-loading 1.1s ease-in-out infinite;
    }
    @keyframes explorer-loading {
      from {
        left: -30%;
      }
      to {
        left: 100%;
      }
    }
  `,
})
export class ExplorerPage {
  protected readonly i18n = inject(I18nService);
  readonly #tabs = inject(TabSessions);
  readonly #dock = inject(DockLayout);
  readonly #state = inject(ExplorerState);
  readonly #local = inject(LocalFiles);
  readonly #actions = inject(FileActions);
  readonly #host = inject<ElementRef<HTMLElement>>(ElementRef);
  protected readonly paneType = ServerPane;
  protected readonly laterPanels = LATER_PANELS;

  private readonly serverSlot = viewChild.required<ElementRef<HTMLElement>>('serverSlot');
  private readonly server2Slot = viewChild.required<ElementRef<HTMLElement>>('server2Slot');
  private readonly paneHolder = viewChild.required<ElementRef<HTMLElement>>('paneHolder');
  private readonly outlets = viewChildren(NgComponentOutlet);
  private readonly localPanel = viewChild.required(LocalPanel);

  /** Every tab whose host is there: each keeps its pane for as long as the tab lives. */
  protected readonly paneSessions = computed(() =>
    this.#tabs.sessions().filter((session) => session.injector() !== null && session.settled()),
  );

  protected readonly loading = computed(() => this.#state.focusedRemote()?.loading() === true);

  protected readonly previewText = computed(() =>
    this.i18n.t(
      this.#state.focusedRemote()?.protocol() === 'sftp' ? 'explorer.page.previewEmpty' : 'explorer.page.previewFtp',
    ),
  );

  constructor() {
    void this.#local.init();
    const registry = inject(ShortcutRegistry);
    const unregister = registry.register(
      explorerShortcuts({
        focusFilter: () => this.#focusFilter(),
        uploadLocalSelection: () => this.#uploadLocalSelection(),
      }),
    );
    inject(DestroyRef).onDestroy(unregister);

    // Two tabs shown side by side: the second one's pane gets its own panel beside the first, a little after the
    // pair appears; it goes again when the pair ends.
    effect((onCleanup) => {
      const paired = this.#tabs.displayed().length === 2;
      const open = untracked(() => this.#dock.openPanels().includes('server2'));
      if (!paired) {
        if (open) untracked(() => this.#dock.closePanel('server2'));
        return;
      }
      if (open) return;
      const timer = setTimeout(() => this.#dock.openBeside('server2', 'server', 'right'), SPLIT_OPEN_DELAY_MS);
      onCleanup(() => clearTimeout(timer));
    });

    afterRenderEffect(() => {
      const displayed = this.#tabs.displayed();
      const secondOpen = this.#dock.openPanels().includes('server2');
      this.paneSessions();
      this.#placePanes(displayed, secondOpen);
    });
  }

  /** A press anywhere gives the hand to the panel under the pointer. */
  protected notePress(event: PointerEvent): void {
    const element = event.target instanceof Element ? event.target : null;
    const panel =
      element?.closest('[data-dock-panel]')?.getAttribute('data-dock-panel') ??
      element?.closest('[data-dock-tab]')?.getAttribute('data-dock-tab') ??
      null;
    this.#state.paneScope.set(scopeOfPanel(panel));
  }

  #placePanes(displayed: readonly TabSession[], secondOpen: boolean): void {
    const main = this.serverSlot().nativeElement;
    const second = this.server2Slot().nativeElement;
    const holder = this.paneHolder().nativeElement;
    for (const element of this.#host.nativeElement.querySelectorAll<HTMLElement>('[data-session-pane]')) {
      const id = element.getAttribute('data-session-pane');
      const index = displayed.findIndex((session) => session.id === id);
      // During a split the second pane waits for its own slot.
      const home = index === 0 ? main : index === 1 && secondOpen ? second : holder;
      if (element.parentElement !== home) home.append(element);
    }
  }

  #paneOf(session: TabSession | null): ServerPane | null {
    if (!session) return null;
    for (const outlet of this.outlets()) {
      const pane = outlet.componentInstance as ServerPane | null;
      if (pane?.session() === session) return pane;
    }
    return null;
  }

  #focusFilter(): void {
    if (this.#state.localHasHand()) {
      this.localPanel().focusFilter();
      return;
    }
    this.#paneOf(this.#tabs.focused())?.toggleServerFilter();
  }

  #uploadLocalSelection(): void {
    const remote = this.#state.focusedRemote();
    if (!remote) return;
    void this.#actions.uploadMany(remote, localUploadItems(this.#local, remote));
  }
}

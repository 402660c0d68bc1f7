// The working screen once a server is open: a dock of the panels the explorer registers, wired to the focused tab. One
// server pane per settled tab is built once and kept; after each render the displayed ones are moved into the dock's
// server slots and the others wait, hidden, in a holder, so a pane keeps its scroll and selection whatever happens to
// the layout.
import { NgComponentOutlet } from '@angular/common';
import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  Injector,
  afterRenderEffect,
  computed,
  effect,
  inject,
  signal,
  untracked,
  viewChild,
  viewChildren,
  type Type,
} from '@angular/core';
import { I18nService } from '../../core/i18n/i18n.service';
import { listenWhileAlive } from '../../core/owned-listen';
import { ToastCenter } from '../../core/toasts/toast-center';
import type { TabSession } from '../../sessions/tab-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { TabBarModel } from '../../sessions/tab-bar-model';
import { ClipboardBridge } from '../actions/clipboard-bridge';
import { Dock } from '../../workbench/dock/dock';
import { DockLayout } from '../../workbench/dock/dock-service';
import { DragAutoScroll } from '../drag/drag-auto-scroll';
import { DragHint, type DragLabel } from '../drag/drag-hint';
import { DragLabelView } from '../drag/drag-label-view';
import { DragRouter, type DropTarget } from '../drag/drag-router';
import { asDropPayload, asPoint } from '../drag/drop-payload';
import { SpringOpen } from '../drag/spring-open';
import { FileActions } from '../actions/file-actions';
import { LocalFiles } from '../local/local-files';
import { ServerPane } from '../server-pane/server-pane';
import { ShortcutRegistry } from '../../core/shortcuts/shortcut-registry';
import { explorerShortcuts } from './explorer-shortcuts';
import { explorerCommands } from '../explorer-commands';
import { PaletteCommands } from '../../workbench/palette/palette-commands';
import { ExplorerState, scopeOfPanel } from './explorer-state';
import type { LocalPanel } from './local-panel';
import { explorerPanels } from '../explorer-panels';
import { PanelRegistry } from '../../workbench/panel-registry';
import { localUploadItems } from './local-upload-items';
import { OsDrops } from './os-drops';
import { ServerSlots } from './server-slot';
import { TerminalPane } from '../terminal/terminal-pane';
import { TerminalLoan } from '../../workbench/terminal-loan';
import { hasShell } from '../shared/has-shell';
import { splitIdentities } from './split-identities';
import { gitAsideMap, openGitAsides, placeGitAsides } from './git-asides';
import { GIT_WIDGETS } from '../../sessions/git-view';
import { playExplorerMotions } from './explorer-motion';

/** How long after two tabs are paired their second pane opens beside the first. */
export const SPLIT_OPEN_DELAY_MS = 620;

/** A label under the pointer, and whose drag it follows. */
interface ShownLabel extends DragLabel {
  readonly source: 'local' | 'foreign';
}

@Component({
  selector: 'app-explorer-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [NgComponentOutlet, Dock, DragLabelView, TerminalPane],
  host: {
    'data-testid': 'explorer-page',
    '(pointerdown)': 'notePress($event)',
    '(focusin)': 'notePress($event)',
  },
  template: `
    @if (loading()) {
      <div class="loading-bar" aria-hidden="true"></div>
    }
    <app-dock class="explorer-dock" />
    <div #paneHolder class="pane-holder" hidden>
      @for (session of paneSessions(); track session.id) {
        <ng-container
          *ngComponentOutlet="paneType; injector: session.injector() ?? undefined; inputs: { session: session }"
        />
      }
      @for (session of terminalSessions(); track session.id) {
        <app-terminal-pane [session]="session" />
      }
      @for (aside of gitAsides(); track aside.session.id) {
        <div class="git-aside" [attr.data-git-aside]="aside.name" [attr.data-dock-aside-panel]="aside.name">
          @if (gitPanelType(); as type) {
            <ng-container *ngComponentOutlet="type; inputs: { session: aside.session }" />
          }
        </div>
      }
    </div>
    @if (shownLabel(); as label) {
      <app-drag-label [text]="label.text" [x]="label.x" [y]="label.y" [source]="label.source" />
    }
  `,
  styles: `
    :host {
      position: relative;
      display: flex;
      flex-direction: column;
      height: 100%;
      min-height: 0;
    }
    .git-aside {
      height: 100%;
    }
    .explorer-dock {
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
  readonly #toasts = inject(ToastCenter);
  readonly #hint = inject(DragHint);
  readonly #router = inject(DragRouter);
  readonly #autoScroll = inject(DragAutoScroll);
  readonly #spring = inject(SpringOpen);
  readonly #slots = inject(ServerSlots);
  readonly #loan = inject(TerminalLoan);
  protected readonly paneType = ServerPane;
  protected readonly gitAsides = computed(() => openGitAsides(this.#tabs.displayed()));
  protected readonly gitPanelType = signal<Type<unknown> | null>(null);
  readonly #gitWidgets = inject(GIT_WIDGETS);

  private readonly paneHolder = viewChild.required<ElementRef<HTMLElement>>('paneHolder');
  private readonly outlets = viewChildren(NgComponentOutlet);
  private readonly dockView = viewChild.required(Dock);

  /** Every settled tab whose connection carries a shell: each keeps its terminal for as long as that holds. */
  protected readonly terminalSessions = computed(() => this.paneSessions().filter((session) => hasShell(session)));

  /** Every tab whose host is there: each keeps its pane for as long as the tab lives. */
  protected readonly paneSessions = computed(() =>
    this.#tabs.sessions().filter((session) => session.injector() !== null && session.settled()),
  );

  /** The label of a drag coming from another window. */
  readonly #foreignLabel = signal<DragLabel | null>(null);
  /** This window's own drag label first, else the one of a drag from another window. */
  protected readonly shownLabel = computed<ShownLabel | null>(() => {
    const own = this.#hint.label();
    if (own) return { ...own, source: 'local' };
    const foreign = this.#foreignLabel();
    return foreign ? { ...foreign, source: 'foreign' } : null;
  });

  protected readonly loading = computed(() => this.#state.focusedRemote()?.loading() === true);

  constructor() {
    void this.#local.init();
    const registry = inject(ShortcutRegistry);
    // Kept alive while a tab that is not settled has the window: its shortcuts are in force only while it is shown.
    const unregister = registry.register(
      explorerShortcuts({
        focusFilter: () => this.#focusFilter(),
        uploadLocalSelection: () => this.#uploadLocalSelection(),
      }),
      () => this.#tabs.focused().settled(),
    );
    inject(DestroyRef).onDestroy(unregister);
    inject(DestroyRef).onDestroy(inject(PanelRegistry).register(explorerPanels()));
    const commands = inject(PaletteCommands);
    for (const source of explorerCommands()) inject(DestroyRef).onDestroy(commands.register(source));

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

    playExplorerMotions(
      () => this.#host.nativeElement.querySelector<HTMLElement>('.explorer-dock'),
      computed(() => ({
        sessions: this.#tabs.displayed().map((session) => session.id),
        panels: this.#dock.openPanels(),
      })),
      inject(Injector),
    );

    // During a split each side's panels carry their session's tone and title.
    const tabBar = inject(TabBarModel);
    effect(() => {
      const shown = this.#tabs
        .displayed()
        .map((session) => ({ id: session.id, title: tabBar.displayTitleOf(session) }));
      untracked(() => this.#dock.setIdentities(splitIdentities(shown)));
    });
    inject(DestroyRef).onDestroy(() => this.#dock.setIdentities(new Map()));

    // Drags from other windows, as the back end reports them over this one.
    listenWhileAlive<unknown>('flotte:drag-over', ({ payload }) => this.#foreignOver(payload));
    listenWhileAlive<unknown>('flotte:drag-leave', () => this.#clearForeign());
    listenWhileAlive<unknown>('flotte:drop', ({ payload }) => this.#foreignDrop(payload));
    // A drag of this window's own takes over from what a foreign one left.
    effect(() => {
      if (this.#hint.items()) untracked(() => this.#clearForeignMarks());
    });
    // Files dragged from the system's file manager, for as long as the explorer is shown.
    const osDrops = inject(OsDrops);
    osDrops.start();
    inject(DestroyRef).onDestroy(() => osDrops.stop());
    effect(() => {
      const receiving = osDrops.receiving();
      if (this.#hint.items()) return;
      untracked(() => {
        for (const pane of this.#panes()) pane.setDropActive(pane.session() === receiving);
      });
    });

    effect(() => {
      const asides = this.gitAsides();
      untracked(() => this.#dock.setAsides(gitAsideMap(asides)));
      // The panel's code is loaded the first time one opens.
      if (asides.length > 0 && untracked(this.gitPanelType) === null)
        void this.#gitWidgets?.panel().then((type) => this.gitPanelType.set(type));
    });
    inject(DestroyRef).onDestroy(() => this.#dock.setAsides(new Map()));
    afterRenderEffect(() => {
      this.gitAsides();
      this.gitPanelType();
      this.#dock.asides();
      this.#dock.structure();
      placeGitAsides(this.#host.nativeElement, this.paneHolder().nativeElement);
    });
    afterRenderEffect(() => {
      const displayed = this.#tabs.displayed();
      const open = this.#dock.openPanels();
      const slots = this.#slots.slots();
      this.paneSessions();
      const terminals = this.terminalSessions();
      const borrowed = this.#loan.borrowed();
      this.#placePanes(displayed, open.includes('server2'), slots);
      untracked(() => this.#loan.keepOnly(terminals.map((session) => session.id)));
      if (!borrowed) this.#placeTerminals(displayed, open.includes('terminal2'), slots);
    });
  }

  /**
   * A press anywhere gives the hand to the panel under the pointer; the keyboard's focus moving into a panel (Tab, or
   * a dialog giving it back) gives it to that panel too, so that keys act where the focus is.
   */
  protected notePress(event: Event): void {
    const element = event.target instanceof Element ? event.target : null;
    const panel =
      element?.closest('[data-dock-panel]')?.getAttribute('data-dock-panel') ??
      element?.closest('[data-dock-tab]')?.getAttribute('data-dock-tab') ??
      null;
    this.#state.paneScope.set(scopeOfPanel(panel));
  }

  // ---- drags from other windows -------------------------------------------------------------------------------------

  /** A target among this window's servers that can take a drop from another window, or null. */
  #foreignTarget(x: number, y: number): Extract<DropTarget, { kind: 'remote' }> | null {
    const target = this.#router.targetAt(x, y);
    return target?.kind === 'remote' && this.#refusalOf(target.session) === null ? target : null;
  }

  /** Why the session cannot take a drop from another window, or null when it can. */
  #refusalOf(session: TabSession | null): 'readOnly' | 'needsSftp' | null {
    const remote = session?.remote();
    if (!remote || remote.connectionId() === null) return 'needsSftp';
    if (remote.protection() === 'readonly') return 'readOnly';
    return remote.can.serverCopy ? null : 'needsSftp';
  }

  #foreignOver(payload: unknown): void {
    const point = asPoint(payload);
    const target = point ? this.#foreignTarget(point.x, point.y) : null;
    if (!point || !target) {
      this.#clearForeign();
      return;
    }
    const text = (payload as { text?: unknown }).text;
    this.#foreignLabel.set({
      text: typeof text === 'string' && text !== '' ? text : this.i18n.t('explorer.drag.drop'),
      x: point.x,
      y: point.y,
    });
    this.#autoScroll.follow(point.x, point.y);
    this.#spring.consider(target);
    this.#hint.set(this.#router.hintFor(target, point));
    for (const pane of this.#panes()) pane.setDropActive(pane.session() === target.session && target.via === 'panel');
  }

  #foreignDrop(event: unknown): void {
    this.#clearForeign();
    const point = asPoint(event);
    const routed = point ? this.#router.targetAt(point.x, point.y) : null;
    const target = routed?.kind === 'remote' ? routed : null;
    const session = target?.session ?? this.#tabs.focused();
    const refusal = this.#refusalOf(session);
    if (refusal !== null) {
      this.#toasts.error(this.i18n.t(`explorer.drag.foreign.${refusal}`));
      return;
    }
    const payload = asDropPayload((event as { payload?: unknown } | null)?.payload);
    const remote = session?.remote();
    const clipboard = session?.service(ClipboardBridge);
    if (!payload || !remote || !clipboard) {
      this.#toasts.error(this.i18n.t('explorer.drag.foreign.unreadable'));
      return;
    }
    clipboard.receiveDrop(payload, target?.dir ?? remote.currentPath()).catch((error: unknown) => {
      this.#toasts.error(this.i18n.t('explorer.drag.failed'), { detail: this.i18n.errorText(error) });
    });
  }

  /** The label, the hints and the panes' marks of a drag from another window. */
  #clearForeign(): void {
    this.#clearForeignMarks();
    // This window's own drag keeps its hint.
    if (this.#hint.items()) return;
    this.#autoScroll.stop();
    this.#spring.cancel();
    this.#hint.clear();
  }

  #clearForeignMarks(): void {
    this.#foreignLabel.set(null);
    for (const pane of this.#panes()) pane.foreignClear();
  }

  #panes(): ServerPane[] {
    const panes: ServerPane[] = [];
    for (const outlet of this.outlets()) {
      const pane = outlet.componentInstance as ServerPane | null;
      if (pane) panes.push(pane);
    }
    return panes;
  }

  #placePanes(displayed: readonly TabSession[], secondOpen: boolean, slots: ReadonlyMap<string, HTMLElement>): void {
    const holder = this.paneHolder().nativeElement;
    // A slot the dock has not built yet leaves its pane waiting in the holder.
    const main = slots.get('server') ?? holder;
    const second = slots.get('server2') ?? holder;
    for (const element of this.#host.nativeElement.querySelectorAll<HTMLElement>('[data-session-pane]')) {
      const id = element.getAttribute('data-session-pane');
      const index = displayed.findIndex((session) => session.id === id);
      // During a split the second pane waits for its own slot.
      const home = index === 0 ? main : index === 1 && secondOpen ? second : holder;
      if (element.parentElement !== home) home.append(element);
    }
  }

  /** The same for the terminals: the first displayed tab's in "terminal", the second's in "terminal2". */
  #placeTerminals(
    displayed: readonly TabSession[],
    secondOpen: boolean,
    slots: ReadonlyMap<string, HTMLElement>,
  ): void {
    const holder = this.paneHolder().nativeElement;
    const main = slots.get('terminal') ?? holder;
    const second = slots.get('terminal2') ?? holder;
    // Registered first: a pane given back after a loan sits outside this page until it is moved home.
    for (const element of this.#host.nativeElement.querySelectorAll<HTMLElement>('[data-session-terminal]')) {
      const id = element.getAttribute('data-session-terminal') ?? '';
      untracked(() => this.#loan.register(id, element));
    }
    for (const [id, element] of untracked(() => this.#loan.all())) {
      const index = displayed.findIndex((session) => session.id === id);
      const home = index === 0 ? main : index === 1 && secondOpen ? second : holder;
      if (element.parentElement !== home) home.append(element);
    }
  }

  #paneOf(session: TabSession | null): ServerPane | null {
    if (!session) return null;
    return this.#panes().find((pane) => pane.session() === session) ?? null;
  }

  #focusFilter(): void {
    if (this.#state.localHasHand()) {
      this.dockView().panel<LocalPanel>('local')?.focusFilter();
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

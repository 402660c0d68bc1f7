// One tab's server pane: the current remote folder with its header, filter, rows, selection bar and menus. The
// explorer keeps one per tab and moves its element between dock slots; the same instance lives on, so its scroll
// offset and selection stay as the user left them. Only the rows in view are drawn, so a folder of 10,000 entries
// scrolls as lightly as one of ten.
import {
  ChangeDetectionStrategy,
  Component,
  DOCUMENT,
  DestroyRef,
  ElementRef,
  afterEveryRender,
  computed,
  effect,
  inject,
  input,
  signal,
  untracked,
  viewChild,
} from '@angular/core';
import { feedDrag } from '../drag/drag-feed';
import { Alert } from '../../core/controls/alert';
import { Icon } from '../../core/controls/icon';
import { I18nService } from '../../core/i18n/i18n.service';
import { isTyping } from '../../core/root-shortcuts';
import { ToastCenter } from '../../core/toasts/toast-center';
import type { ListingEntry } from '../../sessions/directory-listing';
import { ComparePick } from '../../sessions/compare-pick';
import { PREVIEW_OPENER } from '../../sessions/preview-opener';
import type { RemoteSession } from '../../sessions/remote-session';
import { DockLayout } from '../../workbench/dock/dock-service';
import { TabBarModel } from '../../sessions/tab-bar-model';
import { toneOf } from '../../sessions/tab-order';
import type { TabSession } from '../../sessions/tab-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { ClipboardBridge } from '../actions/clipboard-bridge';
import { ContextMenuService } from '../../core/context-menu/context-menu.service';
import { ANIMATION_FRAMES } from '../drag/animation-frames';
import { DragFlow } from '../drag/drag-flow';
import { DragHint, hintOnSide, type DraggedItems } from '../drag/drag-hint';
import { trackPointerDrag, type DragPoint } from '../drag/pointer-drag';
import { FileActions } from '../actions/file-actions';
import { formatSize } from '../files/file-size';
import { SelectionBar } from '../files/selection-bar';
import { shownName } from '../../core/shown-name';
import { rowWindow } from '../shared/virtual-window';
import { TransferQueue } from '../actions/transfer-queue';
import { ScrollKeeper } from '../shared/scroll-keeper';
import { ServerFilter, filterActive } from './server-filter';
import { ServerPaneHeader, type SplitChip } from './server-pane-header';
import { ServerPaneMenus, confirmHost } from './server-pane-menus';
import { busyDownloads, rowsOf, type ServerRow } from './server-rows';
import { ListCursor } from '../shared/list-cursor';

/** Every row has this height, in pixels: the drawn window is computed from it. */
export const ROW_HEIGHT = 26;

const NOTHING: ReadonlySet<string> = new Set();

/** While a row drag is outside the window, the back end hears of it at most this often. */
export const FEED_INTERVAL_MS = 40;

/** A drag of rows in progress. */
interface RowDrag {
  readonly items: DraggedItems;
  /** Whether the drag is being reported to the other windows, and when it last was. */
  fedOutside: boolean;
  lastFeed: number;
}

/** The mouse's own back and forward buttons. */
const BACK_BUTTON = 3;
const FORWARD_BUTTON = 4;

@Component({
  selector: 'app-server-pane',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Alert, Icon, SelectionBar, ServerFilter, ServerPaneHeader],
  host: {
    class: 'server-pane',
    '[attr.data-session-pane]': 'session().id',
    '[class.receiving]': 'receiving()',
    '[attr.data-receiving]': "receiving() ? 'true' : null",
    '[class.picking]': 'picking()',
    '[attr.data-picking]': "picking() ? 'true' : null",
    '(pointerdown)': 'pressed($event)',
  },
  template: `
    @if (remote(); as listing) {
      <app-server-pane-header
        [remote]="listing"
        [session]="session()"
        [filterOpen]="serverFilterOpen()"
        [split]="splitChip()"
        (filterToggle)="toggleServerFilter()"
      />
      @if (serverFilterOpen()) {
        <app-server-filter [listing]="listing" (closed)="closeServerFilter(true)" />
      }
      @if (listing.error(); as text) {
        <app-alert variant="error" class="error">{{ text }}</app-alert>
      }
      <div
        #list
        class="list"
        role="listbox"
        tabindex="0"
        aria-multiselectable="true"
        data-testid="server-list"
        [attr.aria-label]="i18n.t('explorer.serverPane.list')"
        (click)="blankClick($event)"
        (contextmenu)="areaMenu($event)"
        (keydown)="listKeydown($event)"
      >
        <div class="rows" [style.padding-top.px]="drawn().before" [style.padding-bottom.px]="drawn().after">
          <!-- Rows are kept by position: scrolling rebinds them instead of building new ones. -->
          @for (row of rows(); track $index) {
            <div
              class="row"
              role="option"
              draggable="false"
              data-testid="server-row"
              [attr.data-entry]="row.entry.name"
              [attr.data-dir]="row.entry.isDir"
              [attr.aria-selected]="row.selected"
              [class.picked]="row.selected"
              [class.join-up]="row.joinUp"
              [class.join-down]="row.joinDown"
              [class.cut]="row.cut"
              [class.drop-target]="row.entry.isDir && row.entry.name === dropTargetDir()"
              [attr.data-drop-target]="row.entry.isDir && row.entry.name === dropTargetDir() ? 'true' : null"
              [class.drag-over]="row.entry.name === aimed()?.over"
              (pointerdown)="rowPressed($event, row.entry)"
              (click)="rowClick($event, row.entry)"
              (dblclick)="openEntry(row.entry)"
              (contextmenu)="entryMenu($event, row.entry)"
              (dragstart)="$event.preventDefault()"
            >
              <app-icon [name]="row.entry.isDir ? 'folder' : 'file'" [size]="15" />
              <span class="name" [attr.title]="shownName(row.entry.name)">{{ shownName(row.entry.name) }}</span>
              <span class="mode" [attr.title]="row.modeTitle || null">{{ row.mode }}</span>
              <span class="size">{{ row.entry.isDir ? '–' : sizeOf(row) }}</span>
              <span class="state">
                @switch (row.download) {
                  @case ('busy') {
                    <span
                      class="spinner"
                      data-testid="server-row-downloading"
                      [attr.title]="i18n.t('explorer.serverPane.downloading')"
                    >
                      <app-icon name="loader-circle" [size]="13" />
                    </span>
                  }
                  @case ('done') {
                    <span
                      class="done"
                      data-testid="server-row-downloaded"
                      [attr.title]="i18n.t('explorer.serverPane.downloaded')"
                    >
                      <app-icon name="check" [size]="13" />
                    </span>
                  }
                  @case ('idle') {
                    <button
                      type="button"
                      class="download"
                      data-testid="server-row-download"
                      [attr.title]="i18n.t('explorer.serverPane.downloadHere')"
                      [attr.aria-label]="i18n.t('explorer.serverPane.downloadNamed', { name: row.entry.name })"
                      (click)="downloadRow($event, row.entry)"
                      (dblclick)="$event.stopPropagation()"
                    >
                      <app-icon name="download" [size]="13" />
                    </button>
                  }
                }
              </span>
            </div>
          } @empty {
            <p class="empty" data-testid="server-empty">
              {{ i18n.t(filtering() ? 'explorer.serverPane.noMatch' : 'explorer.serverPane.emptyDir') }}
            </p>
          }
        </div>
      </div>
      @if (listing.hasSelection()) {
        <app-selection-bar
          [count]="listing.selectionCount()"
          [fileCount]="selectedFiles()"
          [writable]="writable()"
          (clear)="listing.clearSelection()"
          (action)="files.downloadSelection(listing)"
          (copy)="copySelection(listing)"
          (remove)="files.deleteSelection(listing, hostToConfirm(listing))"
        />
      }
      @if (dropActive()) {
        <div class="drop-overlay" data-testid="server-drop-overlay">
          <app-icon name="upload" [size]="20" />
          <span>{{ i18n.t('explorer.serverPane.dropTo') }}</span>
          <strong class="drop-path">{{ listing.currentPath() }}</strong>
        </div>
      }
    }
  `,
  styles: `
    :host {
      position: relative;
      display: flex;
      flex-direction: column;
      min-width: 0;
      height: 100%;
      min-height: 0;
    }
    :host(.picking) [data-testid='server-row'] {
      cursor: crosshair;
    }
    :host(.receiving) {
      box-shadow: inset 0 0 0 2px var(--accent);
    }
    .error {
      margin: var(--space-2xs) var(--space-xs);
    }
    .list {
      flex: 1;
      min-height: 0;
      overflow: auto;
      outline: none;
    }
    .list:focus-visible {
      box-shadow: inset 0 0 0 2px var(--focus-ring);
    }
    .rows {
      padding-inline: var(--space-2xs);
    }
    .row {
      display: grid;
      grid-template-columns: 15px minmax(0, 1fr) auto 72px 22px;
      align-items: center;
      gap: var(--space-xs);
      box-sizing: border-box;
      /* ROW_HEIGHT: the drawn window is computed from it. */
      height: 26px;
      padding: 0 var(--space-xs);
      border-radius: var(--radius-sm);
      color: var(--text);
      font-size: 13px;
      cursor: default;
      user-select: none;
    }
    .row:hover,
    .row.drag-over {
      background: var(--state-hover);
    }
    .row.drop-target {
      background: color-mix(in srgb, var(--accent) 18%, transparent);
      box-shadow: inset 0 0 0 1px var(--accent);
    }
    .row.picked {
      background: var(--state-selected);
    }
    .row.join-up {
      border-top-left-radius: 0;
      border-top-right-radius: 0;
    }
    .row.join-down {
      border-bottom-left-radius: 0;
      border-bottom-right-radius: 0;
    }
    .row.cut {
      opacity: 0.5;
    }
    .name {
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
    .mode,
    .size {
      color: var(--text-muted);
      font-family: var(--font-mono);
      font-size: 11px;
      text-align: right;
      white-space: nowrap;
    }
    .state {
      display: inline-grid;
      place-items: center;
    }
    .download {
      display: inline-grid;
      place-items: center;
      width: 22px;
      height: 22px;
      padding: 0;
      border: 0;
      border-radius: var(--radius-sm);
      background: none;
      color: var(--text-muted);
      cursor: pointer;
      opacity: 0;
    }
    .row:hover .download,
    .row.picked .download,
    .download:focus-visible {
      opacity: 1;
    }
    .download:hover {
      background: var(--state-hover);
      color: var(--text);
    }
    .spinner {
      display: inline-grid;
      color: var(--accent);
      animation: spin 1s linear infinite;
    }
    .done {
      display: inline-grid;
      color: var(--success);
    }
    @keyframes spin {
      to {
        transform: rotate(360deg);
      }
    }
    @media (prefers-reduced-motion: reduce) {
      .spinner {
        animation: none;
      }
    }
    .empty {
      margin: var(--space-md);
      color: var(--text-faint);
      font-size: 12px;
      text-align: center;
    }
    .drop-overlay {
      position: absolute;
      inset: 0;
      display: flex;
      flex-direction: column;
      align-items: center;
      justify-content: center;
      gap: var(--space-xs);
      border: 2px dashed var(--accent);
      border-radius: var(--radius-md);
      background: color-mix(in srgb, var(--bg) 80%, transparent);
      color: var(--text);
      pointer-events: none;
    }
    .drop-path {
      font-family: var(--font-mono);
      overflow-wrap: anywhere;
    }
  `,
})
export class ServerPane {
  readonly session = input.required<TabSession>();

  protected readonly i18n = inject(I18nService);
  protected readonly shownName = shownName;
  protected readonly files = inject(FileActions);
  readonly #menus = inject(ServerPaneMenus);
  readonly #menu = inject(ContextMenuService);
  readonly #toasts = inject(ToastCenter);
  readonly #dock = inject(DockLayout);
  readonly #pick = inject(ComparePick);
  /** Marked while the preview waits for a file to compare with. */
  protected readonly picking = computed(() => this.#pick.armed() && this.remote() !== null);
  readonly #tabs = inject(TabSessions);
  readonly #tabBar = inject(TabBarModel);
  readonly #document = inject(DOCUMENT);
  readonly #frames = inject(ANIMATION_FRAMES);
  readonly #hint = inject(DragHint);
  readonly #flow = inject(DragFlow);

  readonly #filterOpen = signal(false);
  readonly #dropActive = signal(false);
  /** Whether the filter row is shown. */
  readonly serverFilterOpen = this.#filterOpen.asReadonly();
  /** Files from the system are being dragged onto the pane itself (set by the explorer). */
  readonly dropActive = this.#dropActive.asReadonly();
  /** What a drag aiming at this tab's server points at. */
  protected readonly aimed = computed(() => hintOnSide(this.#hint.hint(), this.session().id));
  /** A drag aims at this session. */
  protected readonly receiving = computed(() => this.dropActive() || this.aimed() !== null);
  /** The folder row a drop would go into. */
  readonly dropTargetDir = computed(() => this.aimed()?.dir ?? null);

  #drag: RowDrag | null = null;
  #abortDrag: (() => void) | null = null;
  /** The click that follows the release of a drop is no click on a row. */
  #ignoreClick = false;

  readonly #scroll = new ScrollKeeper();
  private readonly list = viewChild<ElementRef<HTMLElement>>('list');
  readonly #cursor = new ListCursor();
  #shownPath: string | null = null;

  protected readonly remote = computed(() => this.session().remote());
  readonly #entries = computed(() => this.remote()?.filteredEntries() ?? []);
  protected readonly filtering = computed(() => {
    const remote = this.remote();
    return remote !== null && filterActive(remote);
  });
  protected readonly drawn = computed(() =>
    rowWindow(this.#entries().length, ROW_HEIGHT, this.#scroll.top(), this.#scroll.height()),
  );
  readonly #queue = computed(() => this.session().service(TransferQueue));
  readonly #busy = computed(() => busyDownloads(this.#queue()?.transfers() ?? []));
  protected readonly rows = computed<ServerRow[]>(() => {
    const remote = this.remote();
    if (!remote) return [];
    const { start, end } = this.drawn();
    return rowsOf(this.#entries(), start, end, {
      selection: remote.selection(),
      cut: this.session().service(ClipboardBridge)?.cutNames() ?? NOTHING,
      pathOf: (name) => remote.pathTo(name),
      busy: this.#busy(),
      done: this.#queue()?.justDownloaded() ?? NOTHING,
    });
  });
  protected readonly selectedFiles = computed(
    () =>
      this.remote()
        ?.selectedEntries()
        .filter((entry) => !entry.isDir).length ?? 0,
  );
  protected readonly writable = computed(() => this.remote()?.protection() !== 'readonly');
  protected readonly splitChip = computed<SplitChip | null>(() => {
    const session = this.session();
    const displayed = this.#tabs.displayed();
    if (displayed.length < 2 || !displayed.includes(session)) return null;
    return { title: this.#tabBar.baseTitleOf(session), tone: toneOf(session.id) };
  });

  constructor() {
    effect((onCleanup) => {
      const list = this.list()?.nativeElement;
      if (!list) return;
      this.#scroll.attach(list);
      onCleanup(() => this.#scroll.detach());
    });
    // A new folder starts at its top; a move of the pane to another slot is no new folder.
    effect(() => {
      const path = this.remote()?.currentPath() ?? null;
      untracked(() => {
        if (this.#shownPath !== null && path !== this.#shownPath) {
          this.#scroll.toTop();
          this.#cursor.set(null);
        }
        this.#shownPath = path;
      });
    });
    // The explorer moves the pane's element between slots while rendering, and the browser drops the list's offset
    // when it does. A move to a slot of another size is seen by the keeper itself; one of the same size only here.
    const host = inject<ElementRef<HTMLElement>>(ElementRef).nativeElement;
    let parent: Element | null = null;
    afterEveryRender({
      read: () => {
        if (host.parentElement === parent) return;
        parent = host.parentElement;
        this.#scroll.settle();
      },
    });
    inject(DestroyRef).onDestroy(() => {
      this.#scroll.detach();
      this.#abortDrag?.();
    });
  }

  // ---- members the explorer uses -----------------------------------------------------------------------------------

  setDropActive(active: boolean): void {
    this.#dropActive.set(active);
  }

  toggleServerFilter(): void {
    if (this.#filterOpen()) this.closeServerFilter(false);
    else this.#filterOpen.set(true);
  }

  /** Clears the marks a drag from another window left on the pane; its rows follow the drag hint, cleared with it. */
  foreignClear(): void {
    this.#dropActive.set(false);
  }

  // ---- filter ------------------------------------------------------------------------------------------------------

  /** Closing forgets the filter: the text empties and the kind goes back to everything. */
  closeServerFilter(refocusList: boolean): void {
    const remote = this.remote();
    if (remote) {
      remote.filter.set('');
      remote.kindFilter.set('all');
    }
    this.#filterOpen.set(false);
    if (refocusList) this.list()?.nativeElement.focus({ preventScroll: true });
  }

  // ---- pointer -----------------------------------------------------------------------------------------------------

  protected pressed(event: PointerEvent): void {
    this.#tabs.focus(this.session().id);
    const remote = this.remote();
    if (!remote) return;
    if (event.button === BACK_BUTTON) {
      event.preventDefault();
      void remote.goBack();
    } else if (event.button === FORWARD_BUTTON) {
      event.preventDefault();
      void remote.goForward();
    }
  }

  protected rowClick(event: MouseEvent, entry: ListingEntry): void {
    if (this.#ignoreClick) {
      this.#ignoreClick = false;
      return;
    }
    const remote = this.remote();
    if (!remote) return;
    // The preview's comparison pick takes a file click before the selection does.
    if (this.#pick.armed() && !entry.isDir) {
      this.#pick.deliver({ session: this.session().id, path: remote.pathTo(entry.name), name: entry.name });
      return;
    }
    const toggle = event.ctrlKey || event.metaKey;
    if (event.shiftKey) remote.extendTo(entry.name, toggle);
    else if (toggle) remote.toggleSelection(entry.name);
    else remote.selectOnly(entry.name);
    this.#cursor.set(entry.name);
  }

  // ---- dragging rows -----------------------------------------------------------------------------------------------

  /** Rows of a writable SFTP server drag with the main button, inside the window and on to the other windows. */
  protected rowPressed(event: PointerEvent, entry: ListingEntry): void {
    this.#ignoreClick = false;
    const remote = this.remote();
    if (event.button !== 0 || !remote || !remote.can.serverCopy || remote.protection() === 'readonly') return;
    this.#abortDrag?.();
    this.#abortDrag = trackPointerDrag(
      this.#document,
      event,
      {
        start: () => this.#startDrag(remote, entry),
        move: (point) => this.#dragMove(point),
        drop: (point) => this.#dragDrop(remote, point),
        cancel: (point) => this.#dragCancel(point),
      },
      this.#frames,
    );
  }

  #startDrag(remote: RemoteSession, entry: ListingEntry): void {
    if (!remote.isSelected(entry.name)) remote.selectOnly(entry.name);
    this.#cursor.set(entry.name);
    const items: DraggedItems = {
      from: this.session().id,
      fromDir: remote.currentPath(),
      entries: remote.selectedEntries().map(({ name, isDir }) => ({ name, isDir })),
    };
    this.#drag = { items, fedOutside: false, lastFeed: 0 };
    this.#flow.begin(items);
  }

  #dragMove(point: DragPoint): void {
    const drag = this.#drag;
    if (!drag) return;
    if (this.#outside(point)) {
      if (!drag.fedOutside) this.#flow.leaveWindow();
      const now = Date.now();
      if (drag.fedOutside && now - drag.lastFeed < FEED_INTERVAL_MS) return;
      drag.fedOutside = true;
      drag.lastFeed = now;
      this.#feed({ cx: point.x, cy: point.y, phase: 'move', text: this.#feedLabel(drag.items, point.alt) });
      return;
    }
    this.#backInside(drag, point);
    this.#flow.follow(drag.items, point);
  }

  #dragDrop(remote: RemoteSession, point: DragPoint): void {
    const drag = this.#drag;
    this.#drag = null;
    this.#abortDrag = null;
    this.#ignoreClick = true;
    if (!drag) return;
    if (this.#outside(point)) {
      this.#flow.end();
      void this.#handOff(remote, drag.items, point);
      return;
    }
    this.#backInside(drag, point);
    void this.#flow.finish(drag.items, point).then((started) => {
      if (started) remote.clearSelection();
    });
  }

  #dragCancel(point: DragPoint | null): void {
    const drag = this.#drag;
    this.#drag = null;
    this.#abortDrag = null;
    if (!drag) return;
    this.#backInside(drag, point);
    this.#flow.end();
  }

  /** Released over another window: the back end hands the entries to it; taken, they leave the selection. */
  async #handOff(remote: RemoteSession, items: DraggedItems, point: DragPoint): Promise<void> {
    const connectionId = remote.connectionId();
    if (connectionId === null) return;
    const payload = {
      connectionId,
      host: remote.host(),
      fromDir: items.fromDir,
      copy: point.alt,
      entries: items.entries,
    };
    try {
      const taken = await feedDrag({ cx: point.x, cy: point.y, phase: 'drop', payload });
      if (taken) remote.clearSelection();
    } catch (error) {
      this.#toasts.error(this.i18n.t('explorer.drag.handOff'), { detail: this.i18n.errorText(error) });
    }
  }

  /** Back in the window after being reported outside: the other windows let the drag go, once. */
  #backInside(drag: RowDrag, point: DragPoint | null): void {
    if (!drag.fedOutside) return;
    drag.fedOutside = false;
    this.#feed({ cx: point?.x ?? 0, cy: point?.y ?? 0, phase: 'cancel' });
  }

  /** Reports of a drag in flight are dropped when they fail: the next one, or the release, follows at once. */
  #feed(args: Parameters<typeof feedDrag>[0]): void {
    feedDrag(args).catch(() => {});
  }

  #feedLabel(items: DraggedItems, alt: boolean): string {
    const what =
      items.entries.length === 1
        ? items.entries[0].name
        : this.i18n.t('explorer.drag.count', { count: items.entries.length });
    return alt ? this.i18n.t('explorer.drag.copyWhat', { what }) : what;
  }

  #outside(point: DragPoint): boolean {
    const view = this.#document.defaultView;
    if (!view) return false;
    return point.x < 0 || point.y < 0 || point.x >= view.innerWidth || point.y >= view.innerHeight;
  }

  protected blankClick(event: MouseEvent): void {
    if (event.target instanceof Element && event.target.closest('[data-entry]')) return;
    this.remote()?.clearSelection();
  }

  /** A folder is listed; a file opens in the preview. */
  openEntry(entry: ListingEntry): void {
    const remote = this.remote();
    if (!remote) return;
    if (entry.isDir) {
      void remote.openDir(entry.name);
      return;
    }
    this.openFile(entry);
  }

  /** A file opens in the tab's preview, whose panel comes forward. */
  protected openFile(entry: ListingEntry): void {
    const remote = this.remote();
    const opener = this.session().service(PREVIEW_OPENER);
    if (!remote || !opener) return;
    opener.openFile(remote.pathTo(entry.name), entry.name);
    this.#dock.openPanel('preview');
  }

  protected downloadRow(event: MouseEvent, entry: ListingEntry): void {
    event.stopPropagation();
    const remote = this.remote();
    if (remote) void this.files.download(remote, entry);
  }

  // ---- menus -------------------------------------------------------------------------------------------------------

  protected entryMenu(event: MouseEvent, entry: ListingEntry): void {
    const remote = this.remote();
    if (!remote) return;
    if (remote.selectionCount() > 1 && remote.isSelected(entry.name)) {
      const menu = this.#menus.selectionMenu(this.session(), remote);
      this.#menu.open(event, menu.items, menu.header);
      return;
    }
    remote.selectOnly(entry.name);
    this.#cursor.set(entry.name);
    const menu = this.#menus.entryMenu(this.session(), remote, entry);
    this.#menu.open(event, menu.items, menu.header);
  }

  protected areaMenu(event: MouseEvent): void {
    const remote = this.remote();
    if (!remote) return;
    const menu = this.#menus.areaMenu(this.session(), remote);
    this.#menu.open(event, menu.items, menu.header);
  }

  // ---- keys --------------------------------------------------------------------------------------------------------

  protected listKeydown(event: KeyboardEvent): void {
    const remote = this.remote();
    if (!remote || isTyping(event) || event.ctrlKey || event.metaKey || event.altKey) return;
    switch (event.key) {
      case 'Escape':
        remote.clearSelection();
        this.#cursor.set(null);
        this.clearClipboard();
        break;
      case 'ArrowDown':
        this.#move(remote, 1, event.shiftKey);
        break;
      case 'ArrowUp':
        this.#move(remote, -1, event.shiftKey);
        break;
      case 'Enter': {
        const entry = this.#cursor.entry(remote);
        if (!entry) return;
        this.openEntry(entry);
        break;
      }
      default:
        return;
    }
    event.preventDefault();
  }

  /** Escape in the list empties the clipboard with the selection. */
  protected clearClipboard(): void {
    this.session().service(ClipboardBridge)?.clear();
  }

  #move(remote: RemoteSession, step: number, extend: boolean): void {
    const next = this.#cursor.move(remote, step, extend);
    if (next === null) return;
    const index = remote.filteredEntries().findIndex((entry) => entry.name === next);
    if (index >= 0) this.#scroll.show(index, ROW_HEIGHT);
  }

  // ---- selection bar -----------------------------------------------------------------------------------------------

  /** The bar's copy puts the selection in the file clipboard, ready to paste in another folder or tab. */
  protected copySelection(remote: RemoteSession): void {
    const entries = remote.selectedEntries().map((entry) => ({ name: entry.name, isDir: entry.isDir }));
    if (entries.length > 0) this.session().service(ClipboardBridge)?.copy(entries);
  }

  protected hostToConfirm(remote: RemoteSession): string | null {
    return confirmHost(remote);
  }

  protected sizeOf(row: ServerRow): string {
    return formatSize(row.entry.size);
  }
}

// A folder as a pane: header, path, error, filter, the rows (only those in view are drawn, so 10,000 entries scroll
// as lightly as ten) or the projected tree, the selection bar and the drop overlay. Presentational: the explorer
// binds it to a listing and decides what each click and key does.
import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  Injector,
  afterNextRender,
  computed,
  effect,
  inject,
  input,
  model,
  output,
  untracked,
  viewChild,
} from '@angular/core';
import { Alert } from '../../core/controls/alert';
import { Icon } from '../../core/controls/icon';
import { Input } from '../../core/forms/input';
import { I18nService } from '../../core/i18n/i18n.service';
import type { ListingEntry } from '../../sessions/directory-listing';
import { ScrollKeeper } from '../shared/scroll-keeper';
import { LocalView } from './local-view';
import { SelectionBar } from './selection-bar';
import { shownName } from '../../core/shown-name';
import { rowWindow } from '../shared/virtual-window';

/** Every row has this height, so the drawn window is a matter of arithmetic. */
export const FILE_ROW_HEIGHT = 28;

export interface EntryEvent<E extends Event = MouseEvent> {
  readonly event: E;
  readonly entry: ListingEntry;
}

interface DrawnRow {
  readonly entry: ListingEntry;
  readonly selected: boolean;
  readonly joinedAbove: boolean;
  readonly joinedBelow: boolean;
  readonly cut: boolean;
  readonly drop: boolean;
  readonly hover: boolean;
}

@Component({
  selector: 'app-file-pane',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Alert, Icon, Input, SelectionBar],
  template: `
    <section class="pane" data-testid="file-pane" [attr.data-view]="mode()">
      <header class="head">
        <app-icon class="head-icon" [name]="icon()" [size]="15" />
        <span class="title">{{ title() }}</span>
        <span class="grow"></span>
        @if (anchorable()) {
          <button
            type="button"
            class="head-button"
            data-testid="file-pane-anchor"
            [class.on]="anchored()"
            [attr.aria-pressed]="anchored()"
            [attr.title]="anchorTitle()"
            [attr.aria-label]="anchorTitle()"
            (click)="anchorToggle.emit()"
          >
            <app-icon name="anchor" [size]="14" />
          </button>
        }
        @if (treeToggle()) {
          <button
            type="button"
            class="head-button"
            data-testid="file-pane-view"
            [attr.title]="viewTitle()"
            [attr.aria-label]="viewTitle()"
            (click)="view.toggle()"
          >
            <app-icon [name]="listMode() ? 'folder-tree' : 'list'" [size]="14" />
          </button>
        }
        <button
          type="button"
          class="head-button"
          data-testid="file-pane-up"
          [disabled]="atRoot() || loading()"
          [attr.title]="t('parent')"
          [attr.aria-label]="t('parent')"
          (click)="navigateUp.emit()"
        >
          <app-icon name="arrow-up" [size]="14" />
        </button>
      </header>
      <div class="path" data-testid="file-pane-path" [attr.title]="shownName(path())">{{ shownName(path()) }}</div>
      @if (error(); as text) {
        <app-alert class="error" variant="error">{{ text }}</app-alert>
      }
      @if (listMode() && filterable()) {
        <div class="filter" (keydown.escape)="clearFilter($event)">
          <app-input
            data-testid="file-pane-filter"
            [placeholder]="t('filter')"
            [ariaLabel]="t('filterLabel', { title: title() })"
            [(value)]="filter"
          />
        </div>
      }
      @if (listMode()) {
        <div
          #list
          class="rows"
          data-testid="file-pane-list"
          role="listbox"
          aria-multiselectable="true"
          tabindex="0"
          [attr.aria-label]="title()"
          (click)="onListClick($event)"
          (contextmenu)="onListMenu($event)"
          (keydown)="listKeydown.emit($event)"
        >
          @if (rows().length === 0) {
            @if (!loading()) {
              <p class="empty">{{ emptyText() }}</p>
            }
          } @else {
            <div aria-hidden="true" [style.height.px]="window().before"></div>
            <!-- Rows are kept by position: scrolling rebinds them instead of building new ones. -->
            @for (row of drawn(); track $index) {
              <div
                class="row"
                role="option"
                tabindex="-1"
                draggable="false"
                [attr.data-entry]="row.entry.name"
                [attr.data-dir]="row.entry.isDir ? 'true' : 'false'"
                [attr.aria-selected]="row.selected"
                [class.picked]="row.selected"
                [class.joined-above]="row.joinedAbove"
                [class.joined-below]="row.joinedBelow"
                [class.cut]="row.cut"
                [class.drop]="row.drop"
                [class.hover]="row.hover"
                (click)="entryClick.emit({ event: $event, entry: row.entry })"
                (pointerdown)="entryPointerDown.emit({ event: $event, entry: row.entry })"
                (contextmenu)="onRowMenu($event, row.entry)"
                (dblclick)="onRowOpen(row.entry)"
                (focus)="rowFocused(row.entry)"
                (blur)="rowFocused(null)"
                (keyup.enter)="openFocused(row.entry)"
                (dragstart)="$event.preventDefault()"
              >
                <app-icon class="row-icon" [name]="row.entry.isDir ? 'folder' : 'file'" [size]="15" />
                <span class="name">{{ shownName(row.entry.name) }}</span>
                @if (!row.entry.isDir && actionIcon(); as action) {
                  <button
                    type="button"
                    class="row-action"
                    data-testid="file-pane-row-action"
                    [attr.title]="actionLabel()"
                    [attr.aria-label]="t('actionFor', { what: actionLabel(), name: shownName(row.entry.name) })"
                    (click)="onRowAction($event, row.entry)"
                    (dblclick)="$event.stopPropagation()"
                    (pointerdown)="$event.stopPropagation()"
                  >
                    <app-icon [name]="action" [size]="13" />
                  </button>
                }
              </div>
            }
            <div aria-hidden="true" [style.height.px]="window().after"></div>
          }
        </div>
        @if (selected().length > 0) {
          <app-selection-bar
            [count]="selected().length"
            [fileCount]="selectedFiles()"
            actionIcon="upload"
            [actionLabel]="t('send')"
            [copyLabel]="t('copyPaths')"
            (action)="selectionSend.emit()"
            (copy)="selectionCopy.emit()"
            (remove)="selectionRemove.emit()"
            (clear)="selectionClear.emit()"
          />
        }
      }
      <div class="tree" data-testid="file-pane-tree" [hidden]="listMode()">
        <ng-content select="[paneTree]" />
      </div>
      @if (dropActive()) {
        <div class="drop-overlay" data-testid="file-pane-drop" aria-hidden="true">
          <app-icon name="download" [size]="28" />
        </div>
      }
    </section>
  `,
  styles: `
    :host {
      display: block;
      height: 100%;
      min-height: 0;
    }
    .pane {
      position: relative;
      display: flex;
      flex-direction: column;
      height: 100%;
      min-height: 0;
    }
    .head {
      display: flex;
      align-items: center;
      gap: var(--space-2xs);
      padding: var(--space-xs) var(--space-sm) 0;
    }
    .head-icon {
      color: var(--text-muted);
    }
    .title {
      font-size: 13px;
      font-weight: 600;
    }
    .grow {
      flex: 1;
    }
    .head-button {
      display: inline-grid;
      place-items: center;
      width: 24px;
      height: 24px;
      padding: 0;
      border: 1px solid transparent;
      border-radius: var(--radius-sm);
      background: transparent;
      color: var(--text-muted);
      cursor: pointer;
    }
    .head-button:not(:disabled):hover {
      background: var(--state-hover);
      color: var(--text);
    }
    .head-button:disabled {
      opacity: 0.4;
      cursor: default;
    }
    .head-button.on {
      color: var(--accent);
      background: color-mix(in srgb, var(--accent) 14%, transparent);
    }
    .head-button:focus-visible,
    .row:focus-visible,
    .row-action:focus-visible,
    .rows:focus-visible {
      outline: 2px solid var(--focus-ring);
      outline-offset: -2px;
    }
    .path {
      padding: 2px var(--space-sm) var(--space-xs);
      overflow: hidden;
      color: var(--text-faint);
      font-family: var(--font-mono);
      font-size: 11px;
      white-space: nowrap;
      text-overflow: ellipsis;
      direction: rtl;
      text-align: left;
    }
    .error {
      margin: 0 var(--space-sm) var(--space-xs);
    }
    .filter {
      padding: 0 var(--space-sm) var(--space-xs);
    }
    .rows {
      flex: 1;
      min-height: 0;
      overflow-y: auto;
      padding: 0 var(--space-2xs);
      outline: none;
    }
    .empty {
      margin: var(--space-md) 0;
      color: var(--text-faint);
      font-size: 12px;
      text-align: center;
    }
    .row {
      display: flex;
      align-items: center;
      gap: var(--space-xs);
      box-sizing: border-box;
      height: ${FILE_ROW_HEIGHT}px;
      padding: 0 var(--space-xs);
      border-radius: var(--radius-sm);
      font-size: 13px;
      cursor: default;
      user-select: none;
      -webkit-user-drag: none;
    }
    .row:hover,
    .row.hover {
      background: var(--state-hover);
    }
    .row.picked {
      background: var(--state-selected);
    }
    .row.joined-above {
      border-top-left-radius: 0;
      border-top-right-radius: 0;
    }
    .row.joined-below {
      border-bottom-left-radius: 0;
      border-bottom-right-radius: 0;
    }
    .row.cut {
      opacity: 0.5;
    }
    .row.drop {
      background: color-mix(in srgb, var(--accent) 18%, transparent);
      box-shadow: inset 0 0 0 1px var(--accent);
    }
    .row-icon {
      color: var(--text-muted);
    }
    .row[data-dir='true'] .row-icon {
      color: var(--accent);
    }
    .name {
      flex: 1;
      min-width: 0;
      overflow: hidden;
      white-space: nowrap;
      text-overflow: ellipsis;
    }
    .row-action {
      display: inline-grid;
      place-items: center;
      width: 22px;
      height: 22px;
      padding: 0;
      border: 0;
      border-radius: var(--radius-sm);
      background: transparent;
      color: var(--text-muted);
      opacity: 0;
      cursor: pointer;
    }
    .row:hover .row-action,
    .row:focus-within .row-action,
    .row.picked .row-action {
      opacity: 1;
    }
    .row-action:hover {
      background: var(--surface-hover);
      color: var(--accent);
    }
    .tree {
      flex: 1;
      min-height: 0;
      overflow: auto;
      padding: 0 var(--space-2xs);
    }
    .tree[hidden] {
      display: none;
    }
    .drop-overlay {
      position: absolute;
      inset: 0;
      display: grid;
      place-items: center;
      border: 2px dashed var(--accent);
      border-radius: var(--radius-md);
      background: color-mix(in srgb, var(--accent) 10%, transparent);
      color: var(--accent);
      pointer-events: none;
    }
  `,
})
export class FilePane {
  protected readonly shownName = shownName;
  readonly #i18n = inject(I18nService);
  readonly #injector = inject(Injector);
  protected readonly view = inject(LocalView);

  readonly title = input('');
  readonly icon = input('folder');
  readonly path = input('');
  readonly entries = input<readonly ListingEntry[]>([]);
  readonly loading = input(false);
  readonly atRoot = input(false);
  readonly error = input<string | null>(null);
  /** List only the folders. */
  readonly dirsOnly = input(false);
  readonly filter = model('');
  readonly filterable = input(true);
  /** Shows the drop overlay. */
  readonly dropActive = input(false);
  /** The per-file action button; none without an icon. */
  readonly actionIcon = input<string | undefined>(undefined);
  readonly actionLabel = input('');
  readonly anchorable = input(false);
  readonly anchored = input(false);
  /** Offers the list/tree switch. */
  readonly treeToggle = input(false);
  readonly selected = input<readonly ListingEntry[]>([]);
  /** Names shown as cut. */
  readonly cut = input<Iterable<string>>([]);
  /** The folder row a drag would drop into (the drag hint's folder when it aims at this pane). */
  readonly dropDir = input<string | null>(null);
  /** The row under the pointer during a drag. */
  readonly hoverEntry = input<string | null>(null);

  readonly anchorToggle = output<void>();
  readonly entryClick = output<EntryEvent>();
  readonly entryPointerDown = output<EntryEvent<PointerEvent>>();
  readonly entryMenu = output<EntryEvent>();
  readonly openDir = output<ListingEntry>();
  readonly navigateUp = output<void>();
  readonly fileAction = output<ListingEntry>();
  readonly listKeydown = output<KeyboardEvent>();
  readonly blankClick = output<MouseEvent>();
  readonly areaMenu = output<MouseEvent>();
  readonly selectionSend = output<void>();
  readonly selectionCopy = output<void>();
  readonly selectionRemove = output<void>();
  readonly selectionClear = output<void>();

  readonly #scroll = new ScrollKeeper();
  private readonly list = viewChild<ElementRef<HTMLElement>>('list');
  private readonly filterField = viewChild(Input);
  #shownPath: string | null = null;
  #focusedName: string | null = null;

  /** "list" or "tree"; without the switch, always the list. */
  readonly mode = computed(() => (this.treeToggle() ? this.view.mode() : 'list'));
  protected readonly listMode = computed(() => this.mode() === 'list');

  /** The rows in order, all of them; only a window of them is drawn. */
  protected readonly rows = computed(() =>
    this.dirsOnly() ? this.entries().filter((entry) => entry.isDir) : this.entries(),
  );
  protected readonly window = computed(() =>
    rowWindow(this.rows().length, FILE_ROW_HEIGHT, this.#scroll.top(), this.#scroll.height()),
  );
  readonly #selectedNames = computed(() => new Set(this.selected().map((entry) => entry.name)));
  readonly #cutNames = computed(() => new Set(this.cut()));
  protected readonly drawn = computed<DrawnRow[]>(() => {
    const rows = this.rows();
    const { start, end } = this.window();
    const selected = this.#selectedNames();
    const cut = this.#cutNames();
    const dropDir = this.dropDir();
    const hover = this.hoverEntry();
    const picked = (index: number) => index >= 0 && index < rows.length && selected.has(rows[index].name);
    const drawn: DrawnRow[] = [];
    for (let index = start; index < end; index++) {
      const entry = rows[index];
      const isPicked = picked(index);
      drawn.push({
        entry,
        selected: isPicked,
        joinedAbove: isPicked && picked(index - 1),
        joinedBelow: isPicked && picked(index + 1),
        cut: cut.has(entry.name),
        drop: entry.isDir && dropDir === entry.name,
        hover: hover === entry.name,
      });
    }
    return drawn;
  });

  protected readonly selectedFiles = computed(() => this.selected().filter((entry) => !entry.isDir).length);
  protected readonly emptyText = computed(() => this.t(this.filter().trim() !== '' ? 'noMatch' : 'empty'));
  protected readonly anchorTitle = computed(() => this.t(this.anchored() ? 'anchored' : 'anchor'));
  protected readonly viewTitle = computed(() => this.t(this.listMode() ? 'showTree' : 'showList'));

  constructor() {
    effect((onCleanup) => {
      const list = this.list()?.nativeElement;
      if (!list) return;
      this.#scroll.attach(list);
      onCleanup(() => this.#scroll.detach());
    });
    // A new folder starts at its top; a move of the pane to another dock slot is no new folder.
    effect(() => {
      const path = this.path();
      untracked(() => {
        if (this.#shownPath !== null && path !== this.#shownPath) this.#scroll.toTop();
        this.#shownPath = path;
      });
    });
    inject(DestroyRef).onDestroy(() => this.#scroll.detach());
  }

  /** Focuses the filter field with its text selected. */
  focusFilter(): void {
    const field = this.filterField();
    if (!field) return;
    field.focus();
    field.select();
  }

  /** Scrolls just enough for the entry's row to be in view; keyboard focus in the list follows to that row. */
  revealEntry(name: string): void {
    const index = this.rows().findIndex((entry) => entry.name === name);
    if (index < 0) return;
    this.#scroll.show(index, FILE_ROW_HEIGHT);
    const list = this.list()?.nativeElement;
    if (!list || !list.contains(list.ownerDocument.activeElement)) return;
    const focusRow = () => this.#rowElement(name)?.focus({ preventScroll: true });
    if (this.#rowElement(name)) focusRow();
    else afterNextRender({ read: focusRow }, { injector: this.#injector });
  }

  protected t(key: string, params?: Record<string, unknown>): string {
    return this.#i18n.t(`explorer.files.pane.${key}`, params);
  }

  protected clearFilter(event: Event): void {
    if (this.filter() === '') return;
    event.preventDefault();
    event.stopPropagation();
    this.filter.set('');
  }

  protected onListClick(event: MouseEvent): void {
    if (!this.#inRow(event)) this.blankClick.emit(event);
  }

  protected onListMenu(event: MouseEvent): void {
    if (this.#inRow(event)) return;
    event.preventDefault();
    this.areaMenu.emit(event);
  }

  protected onRowMenu(event: MouseEvent, entry: ListingEntry): void {
    event.preventDefault();
    this.entryMenu.emit({ event, entry });
  }

  protected onRowOpen(entry: ListingEntry): void {
    if (entry.isDir) this.openDir.emit(entry);
  }

  // Rows are kept by position, so after a scroll the focused element shows another entry: Enter opens the entry that
  // had the focus, by its name.
  protected rowFocused(entry: ListingEntry | null): void {
    this.#focusedName = entry?.name ?? null;
  }

  protected openFocused(shown: ListingEntry): void {
    const name = this.#focusedName ?? shown.name;
    const entry = this.rows().find((known) => known.name === name);
    if (entry) this.onRowOpen(entry);
  }

  protected onRowAction(event: MouseEvent, entry: ListingEntry): void {
    event.stopPropagation();
    this.fileAction.emit(entry);
  }

  #inRow(event: Event): boolean {
    return event.target instanceof Element && event.target.closest('[data-entry]') !== null;
  }

  #rowElement(name: string): HTMLElement | null {
    const list = this.list()?.nativeElement;
    if (!list) return null;
    for (const row of list.querySelectorAll<HTMLElement>('[data-entry]')) if (row.dataset['entry'] === name) return row;
    return null;
  }
}

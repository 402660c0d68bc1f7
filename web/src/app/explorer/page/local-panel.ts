// The local panel: the file pane bound to the local listing, with its clicks, keys and menus.
import { ChangeDetectionStrategy, Component, DestroyRef, computed, inject, viewChild } from '@angular/core';
import { childPath } from '../../core/child-path';
import { I18nService } from '../../core/i18n/i18n.service';
import type { ListingEntry } from '../../sessions/directory-listing';
import { DragFlow } from '../drag/drag-flow';
import { DragHint, LOCAL_SIDE, hintOnSide } from '../drag/drag-hint';
import { TabSessions } from '../../sessions/tab-sessions';
import { ClipboardBridge } from '../actions/clipboard-bridge';
import { FileActions } from '../actions/file-actions';
import { FilePane } from '../files/file-pane';
import { LocalFiles } from '../local/local-files';
import { LocalTree } from '../tree/local-tree';
import { ServerTreeNode } from '../tree/server-tree-node';
import { ExplorerState } from './explorer-state';
import { LocalPaneMenus } from './local-pane-menus';
import { localUploadItems } from './local-upload-items';
import { ListCursor } from '../shared/list-cursor';

@Component({
  selector: 'app-local-panel',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [FilePane, ServerTreeNode],
  template: `
    <app-file-pane
      [title]="i18n.t('workbench.panels.local')"
      icon="monitor"
      [path]="local.currentPath()"
      [entries]="local.filteredEntries()"
      [loading]="local.loading()"
      [atRoot]="local.atRoot()"
      [error]="local.error()"
      [filter]="local.filter()"
      (filterChange)="local.filter.set($event)"
      [actionIcon]="state.writable() ? 'upload' : undefined"
      [actionLabel]="t('upload')"
      [anchorable]="true"
      [anchored]="local.isAnchor()"
      [treeToggle]="true"
      [selected]="local.selectedEntries()"
      [cut]="cutNames()"
      [dropActive]="aimed() !== null"
      [dropDir]="aimed()?.dir ?? null"
      [hoverEntry]="aimed()?.over ?? null"
      (anchorToggle)="local.toggleAnchor()"
      (entryClick)="onClick($event.event, $event.entry)"
      (entryPointerDown)="onPress($event.event, $event.entry)"
      (entryMenu)="onEntryMenu($event.event, $event.entry)"
      (openDir)="local.openDir($event.name)"
      (navigateUp)="local.navigateUp()"
      (fileAction)="uploadOne($event)"
      (listKeydown)="onKeydown($event)"
      (blankClick)="local.clearSelection()"
      (areaMenu)="onAreaMenu($event)"
      (selectionSend)="sendSelection()"
      (selectionCopy)="copySelectedPaths()"
      (selectionRemove)="actions.deleteSelection(local)"
      (selectionClear)="local.clearSelection()"
    >
      <app-server-tree-node paneTree [node]="tree.root()" [local]="true" />
    </app-file-pane>
  `,
  styles: `
    :host {
      display: block;
      height: 100%;
    }
  `,
})
export class LocalPanel {
  protected readonly i18n = inject(I18nService);
  protected readonly local = inject(LocalFiles);
  protected readonly state = inject(ExplorerState);
  protected readonly actions = inject(FileActions);
  protected readonly tree = inject(LocalTree);
  readonly #menus = inject(LocalPaneMenus);
  readonly #hint = inject(DragHint);
  readonly #flow = inject(DragFlow);
  private readonly pane = viewChild.required(FilePane);
  readonly #tabs = inject(TabSessions);

  /** Local names held cut in the clipboard, shown dimmed. */
  protected readonly cutNames = computed(
    () => this.#tabs.focused()?.service(ClipboardBridge)?.cutNamesLocal() ?? new Set<string>(),
  );
  readonly #cursor = new ListCursor();
  #abortDrag: (() => void) | null = null;
  /** The click that follows the release of a drop is no click on a row. */
  #ignoreClick = false;

  /** What a drag aiming at the local disk points at. */
  protected readonly aimed = computed(() => hintOnSide(this.#hint.hint(), LOCAL_SIDE));

  constructor() {
    inject(DestroyRef).onDestroy(() => this.#abortDrag?.());
  }

  protected t(key: string, params?: Record<string, unknown>): string {
    return this.i18n.t(`explorer.page.local.${key}`, params);
  }

  focusFilter(): void {
    this.pane().focusFilter();
  }

  protected onClick(event: MouseEvent, entry: ListingEntry): void {
    if (this.#ignoreClick) {
      this.#ignoreClick = false;
      return;
    }
    const mod = event.ctrlKey || event.metaKey;
    if (event.shiftKey) this.local.extendTo(entry.name, mod);
    else if (mod) this.local.toggleSelection(entry.name);
    else this.local.selectOnly(entry.name);
    this.#cursor.set(entry.name);
  }

  /** A press on an entry with the main button may become a drag of the local selection. */
  protected onPress(event: PointerEvent, entry: ListingEntry): void {
    this.#ignoreClick = false;
    if (event.button !== 0) return;
    this.#abortDrag?.();
    this.#abortDrag = this.#flow.track(event, {
      take: () => {
        if (!this.local.isSelected(entry.name)) this.local.selectOnly(entry.name);
        return {
          from: LOCAL_SIDE,
          fromDir: this.local.currentPath(),
          entries: this.local.selectedEntries().map(({ name, isDir }) => ({ name, isDir })),
        };
      },
      dropped: () => {
        this.#ignoreClick = true;
      },
    });
  }

  protected onKeydown(event: KeyboardEvent): void {
    if (event.key === 'Escape') {
      this.local.clearSelection();
      this.#cursor.set(null);
      return;
    }
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    event.preventDefault();
    const next = this.#cursor.move(this.local, event.key === 'ArrowDown' ? 1 : -1, event.shiftKey);
    if (next !== null) this.pane().revealEntry(next);
  }

  protected uploadOne(entry: ListingEntry, folder: string = this.local.currentPath()): void {
    const remote = this.state.focusedRemote();
    if (!remote) return;
    const localPath = childPath(folder, entry.name);
    void this.actions
      .uploadWithGuard(remote, localPath, childPath(remote.currentPath(), entry.name), entry.name)
      .then((sent) => sent && remote.refresh());
  }

  protected sendSelection(): void {
    const remote = this.state.focusedRemote();
    if (remote) void this.actions.uploadMany(remote, localUploadItems(this.local, remote));
  }

  protected copySelectedPaths(): void {
    const paths = this.local.selectedEntries().map((entry) => childPath(this.local.currentPath(), entry.name));
    void this.actions.copyPath(paths.join('\n'));
  }

  protected onEntryMenu(event: MouseEvent, entry: ListingEntry): void {
    this.#menus.openEntryMenu(event, entry, {
      upload: (target, folder) => this.uploadOne(target, folder),
      send: () => this.sendSelection(),
    });
  }

  protected onAreaMenu(event: MouseEvent): void {
    this.#menus.openAreaMenu(event);
  }
}

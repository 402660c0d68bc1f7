// The local panel: the file pane bound to the local listing, with its clicks, keys and menus.
import { ChangeDetectionStrategy, Component, computed, inject, viewChild } from '@angular/core';
import { childPath } from '../../core/child-path';
import { I18nService } from '../../core/i18n/i18n.service';
import { SettingsStore } from '../../core/settings/settings-store';
import type { ListingEntry } from '../../sessions/directory-listing';
import { ContextMenuService } from '../context-menu/context-menu.service';
import type { MenuHeader, MenuItem } from '../context-menu/menu-item';
import { FileActions } from '../files/file-actions';
import { FilePane } from '../files/file-pane';
import { formatSize } from '../files/file-size';
import { LocalFiles } from '../local/local-files';
import { keyText } from '../shortcuts/shortcut-registry';
import { LocalTree } from '../tree/local-tree';
import { ServerTreeNode } from '../tree/server-tree-node';
import { ExplorerState } from './explorer-state';
import { localUploadItems } from './local-upload-items';

@Component({
  selector: 'app-local-panel',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [FilePane, ServerTreeNode],
  template: `
    <app-file-pane
      [title]="i18n.t('explorer.panels.local')"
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
      (anchorToggle)="local.toggleAnchor()"
      (entryClick)="onClick($event.event, $event.entry)"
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
  readonly #settings = inject(SettingsStore);
  readonly #menu = inject(ContextMenuService);
  private readonly pane = viewChild.required(FilePane);

  readonly #home = computed(() => this.#settings.localHome());

  protected t(key: string, params?: Record<string, unknown>): string {
    return this.i18n.t(`explorer.page.local.${key}`, params);
  }

  focusFilter(): void {
    this.pane().focusFilter();
  }

  protected onClick(event: MouseEvent, entry: ListingEntry): void {
    const mod = event.ctrlKey || event.metaKey;
    if (event.shiftKey) this.local.extendTo(entry.name, mod);
    else if (mod) this.local.toggleSelection(entry.name);
    else this.local.selectOnly(entry.name);
  }

  protected onKeydown(event: KeyboardEvent): void {
    if (event.key === 'Escape') {
      this.local.clearSelection();
      return;
    }
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    event.preventDefault();
    const next = this.local.neighbour(this.local.focused(), event.key === 'ArrowDown' ? 1 : -1);
    if (next === null) return;
    if (event.shiftKey) this.local.extendTo(next);
    else this.local.selectOnly(next);
    this.pane().revealEntry(next);
  }

  protected uploadOne(entry: ListingEntry): void {
    const remote = this.state.focusedRemote();
    if (!remote) return;
    const localPath = childPath(this.local.currentPath(), entry.name);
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
    const selected = this.local.selectedEntries();
    if (selected.length > 1 && this.local.isSelected(entry.name)) {
      this.#menu.open(event, this.#selectionItems(selected), this.#selectionHeader(selected));
      return;
    }
    this.local.selectOnly(entry.name);
    const path = childPath(this.local.currentPath(), entry.name);
    const first: MenuItem[] = entry.isDir
      ? [
          { label: this.t('open'), icon: 'folder', action: () => void this.local.openDir(entry.name) },
          this.#anchorItem(path),
        ]
      : this.state.writable()
        ? [{ label: this.t('upload'), icon: 'upload', action: () => this.uploadOne(entry) }]
        : [];
    const items: MenuItem[] = [
      ...first,
      { label: '', divider: true },
      this.actions.copyActions([entry], [path]),
      { label: '', divider: true },
      {
        label: this.t('rename'),
        icon: 'pencil',
        hint: keyText('f2'),
        action: () => void this.actions.renameEntry(this.local, entry),
      },
      {
        label: this.t('delete'),
        icon: 'trash',
        danger: true,
        hint: keyText('mod+backspace'),
        action: () => void this.actions.deleteEntry(this.local, entry),
      },
      ...this.#paneItems(),
    ];
    this.#menu.open(event, items, {
      icon: entry.isDir ? 'folder' : 'file',
      title: entry.name,
      detail: entry.isDir ? this.t('folder') : formatSize(entry.size),
    });
  }

  protected onAreaMenu(event: MouseEvent): void {
    this.#menu.open(event, [this.#anchorItem(this.local.currentPath()), ...this.#paneItems()], {
      icon: 'monitor',
      title: this.local.currentPath(),
    });
  }

  #selectionItems(selected: readonly ListingEntry[]): MenuItem[] {
    const files = selected.filter((entry) => !entry.isDir).length;
    const paths = selected.map((entry) => childPath(this.local.currentPath(), entry.name));
    const send: MenuItem[] =
      files > 0 && this.state.writable()
        ? [
            {
              label: this.t(files === 1 ? 'sendFiles' : 'sendFilesMany', { n: files }),
              icon: 'upload',
              action: () => this.sendSelection(),
            },
          ]
        : [];
    return [
      ...send,
      this.actions.copyActions(selected, paths),
      { label: '', divider: true },
      {
        label: this.t('deleteMany', { count: selected.length }),
        icon: 'trash',
        danger: true,
        action: () => void this.actions.deleteSelection(this.local),
      },
      ...this.#paneItems(),
    ];
  }

  #selectionHeader(selected: readonly ListingEntry[]): MenuHeader {
    const dirs = selected.filter((entry) => entry.isDir).length;
    const total = selected.reduce((sum, entry) => sum + (entry.isDir ? 0 : entry.size), 0);
    return {
      icon: 'copy',
      title: this.t('selected', { count: selected.length }),
      detail: dirs > 0 ? this.t('withDirs', { dirs }) : formatSize(total),
    };
  }

  #anchorItem(path: string): MenuItem {
    const anchored = this.#home() === path;
    return {
      label: this.t(anchored ? 'anchorRemove' : 'anchorHere'),
      icon: 'anchor',
      action: () => this.local.anchorHere(anchored ? null : path),
    };
  }

  #paneItems(): MenuItem[] {
    const hidden = this.#settings.showHidden();
    return [
      { label: '', divider: true },
      {
        label: this.t('new'),
        icon: 'plus',
        children: [
          {
            label: this.t('newFolder'),
            icon: 'folder-plus',
            hint: keyText('mod+shift+n'),
            action: () => void this.actions.createDirIn(this.local, this.i18n.t('explorer.page.newLocalFolder')),
          },
          {
            label: this.t('newFile'),
            icon: 'file-plus',
            action: () => void this.actions.createFileIn(this.local, this.i18n.t('explorer.page.newLocalFile')),
          },
        ],
      },
      {
        label: this.t('refresh'),
        icon: 'refresh-cw',
        hint: keyText('mod+r'),
        action: () => void this.local.refresh(),
      },
      {
        label: this.t(hidden ? 'hideHidden' : 'showHidden'),
        icon: hidden ? 'eye-off' : 'eye',
        hint: keyText('mod+shift+h'),
        action: () => this.#settings.update({ showHidden: !hidden }),
      },
    ];
  }
}

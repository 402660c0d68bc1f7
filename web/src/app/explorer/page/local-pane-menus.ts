// The local pane's context menus: an entry, the selection, the empty area of the list.
import { Injectable, computed, inject } from '@angular/core';
import { childPath } from '../../core/child-path';
import { I18nService } from '../../core/i18n/i18n.service';
import { SettingsStore } from '../../core/settings/settings-store';
import type { ListingEntry } from '../../sessions/directory-listing';
import { putItems } from '../clipboard/clip-menu-items';
import { ContextMenuService } from '../../core/context-menu/context-menu.service';
import type { MenuHeader, MenuItem } from '../../core/context-menu/menu-item';
import { FileActions } from '../actions/file-actions';
import { formatSize } from '../files/file-size';
import { LOCAL_DISK_ID, LocalFiles } from '../local/local-files';
import { tidyDividers } from '../shared/menu-dividers';
import { keyText } from '../../core/shortcuts/shortcut-registry';
import { ExplorerState } from './explorer-state';
import { PasteRouting } from './paste-routing';

/** What only the panel itself does. */
export interface LocalMenuHooks {
  /** `folder` is the local folder the entry is in. */
  readonly upload: (entry: ListingEntry, folder: string) => void;
  readonly send: () => void;
}

@Injectable({ providedIn: 'root' })
export class LocalPaneMenus {
  readonly #i18n = inject(I18nService);
  readonly #local = inject(LocalFiles);
  readonly #state = inject(ExplorerState);
  readonly #actions = inject(FileActions);
  readonly #settings = inject(SettingsStore);
  readonly #menu = inject(ContextMenuService);
  readonly #routing = inject(PasteRouting);
  readonly #home = computed(() => this.#settings.localHome());

  #t(key: string, params?: Record<string, unknown>): string {
    return this.#i18n.t(`explorer.page.local.${key}`, params);
  }

  openEntryMenu(event: MouseEvent, entry: ListingEntry, hooks: LocalMenuHooks): void {
    const selected = this.#local.selectedEntries();
    if (selected.length > 1 && this.#local.isSelected(entry.name)) {
      this.#menu.open(event, tidyDividers(this.#selectionItems(selected, hooks)), this.#selectionHeader(selected));
      return;
    }
    this.#local.selectOnly(entry.name);
    // The actions hold the paths as they are now: a listing that lands while the menu is open changes nothing.
    const folder = this.#local.currentPath();
    const path = childPath(folder, entry.name);
    const loading = this.#local.loading();
    const first: MenuItem[] = entry.isDir
      ? [
          { label: this.#t('open'), icon: 'folder', action: () => void this.#local.listDir(path) },
          this.#anchorItem(path),
        ]
      : this.#state.writable()
        ? [{ label: this.#t('upload'), icon: 'upload', action: () => hooks.upload(entry, folder) }]
        : [];
    const items: MenuItem[] = [
      ...first,
      { label: '', divider: true },
      ...this.#clipItems([entry], folder),
      ...this.#pasteItems(),
      { label: '', divider: true },
      this.#actions.copyActions([entry], [path]),
      { label: '', divider: true },
      {
        label: this.#t('rename'),
        icon: 'pencil',
        hint: keyText('f2'),
        disabled: loading,
        action: () => void this.#actions.renameEntry(this.#local, entry, path),
      },
      {
        label: this.#t('delete'),
        icon: 'trash',
        danger: true,
        hint: keyText('mod+backspace'),
        disabled: loading,
        action: () => void this.#actions.deleteEntry(this.#local, entry, null, path),
      },
      ...this.#paneItems(),
    ];
    this.#menu.open(event, tidyDividers(items), {
      icon: entry.isDir ? 'folder' : 'file',
      title: entry.name,
      detail: entry.isDir ? this.#t('folder') : formatSize(entry.size),
    });
  }

  openAreaMenu(event: MouseEvent): void {
    const paste = this.#pasteItems();
    const first: MenuItem[] = paste.length > 0 ? [...paste, { label: '', divider: true }] : [];
    this.#menu.open(
      event,
      tidyDividers([...first, this.#anchorItem(this.#local.currentPath()), ...this.#paneItems()]),
      {
        icon: 'monitor',
        title: this.#local.currentPath(),
      },
    );
  }

  #selectionItems(selected: readonly ListingEntry[], hooks: LocalMenuHooks): MenuItem[] {
    const files = selected.filter((entry) => !entry.isDir).length;
    const folder = this.#local.currentPath();
    const paths = selected.map((entry) => childPath(folder, entry.name));
    const targets = selected.map((entry, index) => ({ name: entry.name, isDir: entry.isDir, path: paths[index] }));
    const send: MenuItem[] =
      files > 0 && this.#state.writable()
        ? [
            {
              label: this.#t(files === 1 ? 'sendFiles' : 'sendFilesMany', { n: files }),
              icon: 'upload',
              action: () => hooks.send(),
            },
          ]
        : [];
    return [
      ...send,
      ...this.#clipItems(selected, folder),
      ...this.#pasteItems(),
      this.#actions.copyActions(selected, paths),
      { label: '', divider: true },
      {
        label: this.#t('deleteMany', { count: selected.length }),
        icon: 'trash',
        danger: true,
        disabled: this.#local.loading(),
        action: () => void this.#actions.deleteTargets(this.#local, targets),
      },
      ...this.#paneItems(),
    ];
  }

  #selectionHeader(selected: readonly ListingEntry[]): MenuHeader {
    const dirs = selected.filter((entry) => entry.isDir).length;
    const total = selected.reduce((sum, entry) => sum + (entry.isDir ? 0 : entry.size), 0);
    return {
      icon: 'copy',
      title: this.#t('selected', { count: selected.length }),
      detail: dirs > 0 ? this.#t('withDirs', { dirs }) : formatSize(total),
    };
  }

  #clipItems(entries: readonly ListingEntry[], fromDir: string): MenuItem[] {
    const clipboard = this.#routing.clipboard();
    return clipboard ? putItems(this.#i18n, clipboard, entries, { local: true, cut: true, fromDir }) : [];
  }

  /** A local clip is pasted here, a server clip downloaded here; nothing while the clipboard is empty. */
  #pasteItems(): MenuItem[] {
    const clip = this.#routing.clipboard()?.clipped() ?? null;
    if (!clip) return [];
    const key = clip.connectionId !== LOCAL_DISK_ID ? 'downloadHere' : clip.mode === 'cut' ? 'pasteCut' : 'pasteCopy';
    return [
      {
        label: this.#i18n.t(`explorer.clipboard.menu.${key}`, { count: clip.entries.length }),
        icon: clip.connectionId === LOCAL_DISK_ID ? 'clipboard-paste' : 'download',
        hint: keyText('mod+v'),
        action: () => void this.#routing.paste(true),
      },
    ];
  }

  #anchorItem(path: string): MenuItem {
    const anchored = this.#home() === path;
    return {
      label: this.#t(anchored ? 'anchorRemove' : 'anchorHere'),
      icon: 'anchor',
      action: () => this.#local.anchorHere(anchored ? null : path),
    };
  }

  #paneItems(): MenuItem[] {
    const hidden = this.#settings.showHidden();
    const folder = this.#local.currentPath();
    return [
      { label: '', divider: true },
      {
        label: this.#t('new'),
        icon: 'plus',
        children: [
          {
            label: this.#t('newFolder'),
            icon: 'folder-plus',
            hint: keyText('mod+shift+n'),
            action: () =>
              void this.#actions.createDirIn(this.#local, this.#i18n.t('explorer.page.newLocalFolder'), folder),
          },
          {
            label: this.#t('newFile'),
            icon: 'file-plus',
            action: () =>
              void this.#actions.createFileIn(this.#local, this.#i18n.t('explorer.page.newLocalFile'), folder),
          },
        ],
      },
      {
        label: this.#t('refresh'),
        icon: 'refresh-cw',
        hint: keyText('mod+r'),
        action: () => void this.#local.refresh(),
      },
      {
        label: this.#t(hidden ? 'hideHidden' : 'showHidden'),
        icon: hidden ? 'eye-off' : 'eye',
        hint: keyText('mod+shift+h'),
        action: () => this.#settings.update({ showHidden: !hidden }),
      },
    ];
  }
}

// The context menu of a tree row: for the row alone, or for the whole selection when the row is part of it.
import { Injectable, inject } from '@angular/core';
import { I18nService } from '../../core/i18n/i18n.service';
import type { TextParams } from '../../core/i18n/dictionary';
import { ContextMenuService } from '../../core/context-menu/context-menu.service';
import type { MenuHeader, MenuItem } from '../../core/context-menu/menu-item';
import { FileActions } from '../actions/file-actions';
import { keyText } from '../../core/shortcuts/shortcut-registry';
import type { DirectoryTree } from './directory-tree';
import { ServerFolderMenu } from './server-folder-menu';
import { TreeActions, outermostTargets, type TreeScope } from './tree-actions';
import { itemOf, type TreeItem, type TreeNode } from './tree-node';
import { ROOT_PATH } from './tree-paths';

const DIVIDER: MenuItem = { label: '', divider: true };

/** The non-empty groups, a divider between each two. */
function joinGroups(groups: readonly (readonly MenuItem[])[]): MenuItem[] {
  return groups
    .filter((group) => group.length > 0)
    .flatMap((group, index) => (index === 0 ? group : [DIVIDER, ...group]));
}

@Injectable({ providedIn: 'root' })
export class TreeMenu {
  readonly #i18n = inject(I18nService);
  readonly #menu = inject(ContextMenuService);
  readonly #files = inject(FileActions);
  readonly #folders = inject(ServerFolderMenu);
  readonly #actions = inject(TreeActions);

  /** A right-click on the row: a row outside the selection clears it first. */
  open(event: MouseEvent, tree: DirectoryTree, node: TreeNode, scope: TreeScope): void {
    if (!tree.isSelected(node.path)) tree.clearSelection();
    const targets = this.targetsOf(tree, node);
    this.#menu.open(event, this.items(tree, node, targets, scope), this.header(targets));
  }

  /** The whole selection when several rows are selected and this one is among them, else this row. */
  targetsOf(tree: DirectoryTree, node: TreeNode): TreeItem[] {
    const selected = tree.selectedNodes();
    return selected.length > 1 && tree.isSelected(node.path) ? selected : [itemOf(node)];
  }

  items(tree: DirectoryTree, node: TreeNode, targets: readonly TreeItem[], scope: TreeScope): MenuItem[] {
    const single = targets.length === 1;
    const paths = targets.map((target) => target.path);
    const first: MenuItem[] = [];
    if (single && node.isDir) {
      first.push(
        { label: this.#t('menu.open'), icon: 'folder', action: () => this.#actions.open(node, scope) },
        {
          label: this.#t(node.expanded ? 'menu.collapse' : 'menu.expand'),
          icon: node.expanded ? 'chevron-up' : 'chevron-down',
          action: () => void tree.toggle(node),
        },
      );
    } else if (single && scope.local) {
      first.push({ label: this.#t('menu.preview'), icon: 'eye', action: () => this.#actions.open(node, scope) });
    }

    if (scope.local) {
      return joinGroups([
        first,
        [this.#files.copyActions(targets, paths)],
        this.#writeItems(tree, node, targets, scope),
      ]);
    }
    const files = targets.filter((target) => !target.isDir);
    if (files.length > 0) {
      first.push({
        label: files.length === 1 ? this.#t('menu.download') : this.#t('menu.downloadMany', { count: files.length }),
        icon: 'download',
        action: () => void this.#actions.download(files, scope.remote),
      });
    }
    return joinGroups([
      first,
      single && node.isDir ? this.#folders.folderActions(scope.tab, node.path) : [],
      this.#folders.copyActions(scope.tab, targets, paths),
      this.#writeItems(tree, node, targets, scope),
    ]);
  }

  header(targets: readonly TreeItem[]): MenuHeader {
    if (targets.length === 1) {
      const [one] = targets;
      return { icon: one.isDir ? 'folder' : 'file', title: one.name, detail: one.path };
    }
    const dirs = targets.filter((target) => target.isDir).length;
    return {
      icon: 'copy',
      title: this.#t('menu.selected', { count: targets.length }),
      ...(dirs > 0 && { detail: this.#t('menu.withDirs', { dirs }) }),
    };
  }

  // Left out entirely on read-only servers; the root can be neither renamed nor deleted.
  #writeItems(tree: DirectoryTree, node: TreeNode, targets: readonly TreeItem[], scope: TreeScope): MenuItem[] {
    if (!this.#actions.writable(scope) || targets.some((target) => target.path === ROOT_PATH)) return [];
    const single = targets.length === 1;
    const rename: MenuItem[] = single
      ? [
          {
            label: this.#t('menu.rename'),
            icon: 'pencil',
            hint: keyText('f2'),
            action: () => void this.#actions.rename(tree, node, scope),
          },
        ]
      : [];
    // A folder takes its selected content with it: the count is what the deletion will be asked about.
    const doomed = outermostTargets(targets).length;
    return [
      ...rename,
      {
        label: doomed === 1 ? this.#t('menu.delete') : this.#t('menu.deleteMany', { count: doomed }),
        icon: 'trash-2',
        danger: true,
        hint: keyText('mod+shift+backspace'),
        action: () => void this.#actions.delete(tree, targets, scope),
      },
    ];
  }

  #t(key: string, params?: TextParams): string {
    return this.#i18n.t(`explorer.tree.${key}`, params);
  }
}

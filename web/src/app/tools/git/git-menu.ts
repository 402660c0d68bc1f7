// The git menu of the server pane's chip: the last commit, then the changed files, each opened in the preview and
// compared with its committed version.
import type { MenuItem } from '../../core/context-menu/menu-item';
import type { GitStatus } from '../../core/git-records';
import { MENU_FILES } from './git-rows';

export interface GitMenuActions {
  t(key: string, params?: Record<string, unknown>): string;
  /** Opens root + "/" + path in the preview and asks for its comparison with HEAD. */
  openWithHead(path: string): void;
}

export function gitMenuItems(status: GitStatus, actions: GitMenuActions): MenuItem[] {
  const items: MenuItem[] = [
    { label: status.lastCommit !== '' ? status.lastCommit : status.branch, icon: 'git-branch', disabled: true },
    { label: '', divider: true },
  ];
  if (status.files.length === 0) {
    items.push({ label: actions.t('git.menu.nothing'), disabled: true });
    return items;
  }
  for (const file of status.files.slice(0, MENU_FILES)) {
    const folder = file.path.endsWith('/');
    items.push({
      label: file.path,
      hint: file.code.trim(),
      danger: file.kind === 'conflicted',
      disabled: folder,
      action: () => actions.openWithHead(file.path),
    });
  }
  const rest = status.files.length - MENU_FILES;
  if (rest > 0) items.push({ label: actions.t('git.menu.more', { n: rest }), disabled: true });
  return items;
}

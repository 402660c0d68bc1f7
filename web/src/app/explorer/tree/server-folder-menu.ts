// The folder and copy entries shared by the tree's menu and the server pane's menus: the tab's terminal in a remote
// folder, its favourite and connection anchor, and the "Copier" group with the remote path, the scp line and the
// permissions.
import { Injectable, inject } from '@angular/core';
import { I18nService } from '../../core/i18n/i18n.service';
import { ToastCenter } from '../../core/toasts/toast-center';
import { ProfileStore } from '../../sessions/profile-store';
import { SEARCH_SEEDER } from '../../sessions/search-seeder';
import type { TabSession } from '../../sessions/tab-session';
import type { MenuItem } from '../../core/context-menu/menu-item';
import { DockLayout } from '../../workbench/dock/dock-service';
import { FileActions } from '../actions/file-actions';
import { hasShell } from '../shared/has-shell';
import { octalText } from '../files/permission-bits';
import { TerminalIntegration } from '../terminal/terminal-integration';
import { connectionIdentity, remotePathLines, scpLine } from './connection-identity';
import { lastSegment } from './tree-paths';

export interface CopyTarget {
  readonly name: string;
  readonly isDir: boolean;
  readonly mode?: number;
}

/** The mode every entry has, or null when one has none or they differ. */
export function sharedMode(entries: readonly { readonly mode?: number }[]): number | null {
  const first = entries[0]?.mode;
  if (first === undefined) return null;
  return entries.every((entry) => entry.mode === first) ? first : null;
}

@Injectable({ providedIn: 'root' })
export class ServerFolderMenu {
  readonly #i18n = inject(I18nService);
  readonly #profiles = inject(ProfileStore);
  readonly #files = inject(FileActions);
  readonly #dock = inject(DockLayout);
  readonly #toasts = inject(ToastCenter);

  /** Entries for one remote folder of the session: its terminal there, favourite and anchor (with a profile). */
  folderActions(session: TabSession, path: string): MenuItem[] {
    const terminal = session.service(TerminalIntegration);
    const here: MenuItem[] =
      hasShell(session) && terminal !== null
        ? [
            {
              label: this.#t('folder.openTerminal'),
              icon: 'terminal',
              action: () => {
                this.#dock.openPanel('terminal');
                terminal.goTo(path);
              },
            },
          ]
        : [];
    const seeder = session.service(SEARCH_SEEDER);
    const deep: MenuItem[] =
      seeder !== null && this.#dock.provided('search')
        ? [
            {
              label: this.#t('folder.deepSearch'),
              icon: 'search',
              action: () => {
                seeder.seed('', path);
                this.#dock.openPanel('search');
                this.#dock.reveal('search');
              },
            },
          ]
        : [];
    const profileId = session.remote()?.profileId() ?? null;
    if (profileId === null) return [...here, ...deep];
    const favourite = this.#profiles.favoritesOf(profileId).some((known) => known.path === path);
    const anchored = this.#profiles.anchorOf(profileId) === path;
    return [
      ...here,
      favourite
        ? {
            label: this.#t('folder.removeFavorite'),
            icon: 'star-off',
            action: () => void this.#removeFavorite(profileId, path),
          }
        : { label: this.#t('folder.addFavorite'), icon: 'star', action: () => void this.#addFavorite(profileId, path) },
      ...deep,
      {
        label: this.#t(anchored ? 'folder.unanchor' : 'folder.anchor'),
        icon: 'anchor',
        action: () => void this.#profiles.setAnchor(profileId, anchored ? null : path),
      },
    ];
  }

  /** The "Copier" entry: names, paths, remote path, scp command, permissions. */
  copyActions(session: TabSession, entries: readonly CopyTarget[], paths: readonly string[]): MenuItem[] {
    const base = this.#files.copyActions(entries, paths);
    const extra: MenuItem[] = [];
    const remote = session.remote();
    const connectionId = remote?.connectionId() ?? null;
    const identity = remote?.can.scp === true && connectionId !== null ? connectionIdentity(connectionId) : null;
    if (identity) {
      extra.push(
        {
          label: this.#t('copy.remotePath'),
          action: () => void this.#files.copyPath(remotePathLines(identity, paths)),
        },
        { label: this.#t('copy.scp'), action: () => void this.#files.copyPath(scpLine(identity, paths)) },
      );
    }
    const mode = sharedMode(entries);
    if (mode !== null) {
      extra.push({ label: this.#t('copy.permissions'), action: () => void this.#files.copyPath(octalText(mode)) });
    }
    return [{ ...base, children: [...(base.children ?? []), ...extra] }];
  }

  async #addFavorite(profileId: string, path: string): Promise<void> {
    const saved = await this.#profiles.addFavorite(profileId, { path, label: lastSegment(path), icon: 'folder' });
    if (saved) this.#dock.openPanel('favorites');
    else this.#failed();
  }

  async #removeFavorite(profileId: string, path: string): Promise<void> {
    if (!(await this.#profiles.removeFavorite(profileId, path))) this.#failed();
  }

  #failed(): void {
    const detail = this.#profiles.error();
    this.#toasts.error(this.#t('folder.favoriteFailed'), detail === null ? undefined : { detail });
  }

  #t(key: string): string {
    return this.#i18n.t(`explorer.tree.${key}`);
  }
}

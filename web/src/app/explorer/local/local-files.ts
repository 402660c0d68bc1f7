// The page's client for this computer's disk, one per window and shared by every tab: the local pane's listing and
// the local file operations used by the pane, by paste and drop, by downloads and by overwrite checks. Every write
// is journaled; there is no read-only guard and no privileged retry on this side.
import { Injectable, inject, signal } from '@angular/core';
import { call } from '../../core/commands';
import { childPath } from '../../core/child-path';
import { ActivityJournal, type JournalKind } from '../../core/journal/activity-journal';
import { SettingsStore } from '../../core/settings/settings-store';
import { ToastCenter } from '../../core/toasts/toast-center';
import { LocalWorkProgress } from './local-work-progress';
import {
  DirectoryListing,
  toListingEntry,
  type ListingEntry,
  type RawEntry,
  type StatResult,
} from '../../sessions/directory-listing';
import { textOf } from '../../core/errors';

/** The local disk's stand-in for a connection id, where a place needs one. */
export const LOCAL_DISK_ID = 'disk://local';

/** A download's target: a folder given with a trailing "/" gets the name appended directly. */
export const downloadTarget = childPath;

@Injectable({ providedIn: 'root' })
export class LocalFiles extends DirectoryListing {
  readonly #journal = inject(ActivityJournal);
  readonly #settings = inject(SettingsStore);
  readonly #toasts = inject(ToastCenter);
  readonly #progress = inject(LocalWorkProgress);
  readonly #initialized = signal(false);

  /** `init` has run. */
  readonly initialized = this.#initialized.asReadonly();

  // ---- the listing model's operations ------------------------------------------------------------------------------

  protected async fetchEntries(path: string): Promise<ListingEntry[]> {
    const raw = await call('local_list_dir', { path });
    return (raw ?? []).map(toListingEntry);
  }

  protected makeDir(path: string): Promise<void> {
    return this.createDir(path);
  }

  protected makeFile(path: string): Promise<void> {
    return this.createFile(path);
  }

  protected removePath(path: string, isDir: boolean): Promise<void> {
    return this.removeEntry(path, isDir);
  }

  protected renamePath(from: string, to: string): Promise<void> {
    return this.renameEntry(from, to);
  }

  // ---- file operations ---------------------------------------------------------------------------------------------

  createDir(path: string): Promise<void> {
    return this.#write('mkdir', path, null, () => call('local_mkdir', { path }));
  }

  createFile(path: string): Promise<void> {
    return this.#write('mkdir', path, 'fichier', () => call('local_create_file', { path }));
  }

  /** A folder goes with everything in it. */
  removeEntry(path: string, isDir: boolean): Promise<void> {
    if (isDir) {
      // A large folder takes a while: its progress shows while it lasts (no stop: part of it would be gone already).
      const name =
        path
          .split('/')
          .filter((part) => part !== '')
          .pop() ?? path;
      return this.#write('remove', path, 'récursif', () =>
        this.#progress.run('remove', name, (progressId) => call('local_remove_all', { path, progressId })),
      );
    }
    return this.#write('remove', path, null, () => call('local_remove', { path, isDir: false }));
  }

  /** An existing `to` is refused by the back end unless `overwrite`, which only a settled "Écraser" passes. */
  renameEntry(from: string, to: string, overwrite = false): Promise<void> {
    const args = overwrite ? { from, to, overwrite } : { from, to };
    return this.#write('rename', from, `→ ${to}`, () => call('local_rename', args));
  }

  moveTo(from: string, to: string, overwrite = false): Promise<void> {
    return this.renameEntry(from, to, overwrite);
  }

  /** Nothing when the call failed. */
  async stat(path: string): Promise<StatResult | undefined> {
    try {
      return await call('local_stat', { path });
    } catch {
      return undefined;
    }
  }

  /** The file's first bytes as text (the back end reads 4 MiB at most); nothing when the call failed. */
  async readText(path: string, maxBytes: number): Promise<string | undefined> {
    try {
      return await call('local_read_text', { path, maxBytes });
    } catch {
      return undefined;
    }
  }

  // ---- start folder and anchor -------------------------------------------------------------------------------------

  /**
   * Opens the start folder once: the anchor when it still lists, else the home folder, else "/". A start folder that
   * has gone away falls back without showing an error.
   */
  async init(): Promise<void> {
    if (this.#initialized()) return;
    this.#initialized.set(true);
    const anchor = this.#settings.localHome().trim();
    if (anchor !== '' && (await this.listDir(anchor, { history: false }))) return;
    this.clearError();
    const home = await this.run(() => call('local_home_dir'));
    if (typeof home === 'string' && home !== '' && (await this.listDir(home, { history: false }))) return;
    this.clearError();
    await this.listDir('/', { history: false });
  }

  /** Sets the folder the local pane opens at, or removes it with null. */
  anchorHere(path: string | null): void {
    this.#settings.update({ localHome: path ?? '' });
    if (path !== null) {
      this.#journal.log('anchor', 'local', path, 'Ouverture du panneau local');
      this.#toasts.success(this.i18n.t('explorer.local.anchorSet'), { detail: path });
    } else {
      this.#journal.log('anchor', 'local', this.currentPath(), 'Ancre retirée, ouverture au dossier personnel');
      this.#toasts.success(this.i18n.t('explorer.local.anchorRemoved'), {
        detail: this.i18n.t('explorer.local.anchorRemovedDetail'),
      });
    }
  }

  /** The current folder is the anchor. */
  isAnchor(): boolean {
    return this.#settings.localHome() === this.currentPath();
  }

  /** The pane's anchor toggle: removes the anchor when it is the current folder, else puts it here. */
  toggleAnchor(): void {
    this.anchorHere(this.isAnchor() ? null : this.currentPath());
  }

  // ---- inside ------------------------------------------------------------------------------------------------------

  async #write(kind: JournalKind, target: string, detail: string | null, send: () => Promise<unknown>): Promise<void> {
    try {
      await send();
    } catch (error) {
      this.#journal.log(kind, 'local', target, textOf(error), false);
      throw error;
    }
    this.#journal.log(kind, 'local', target, detail, true);
  }
}

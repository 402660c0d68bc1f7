// The tab session's remote trash: on servers that keep one, the explorer's ordinary delete moves entries into the
// ".velmar-trash" folder beside them, and the toast that reports it can move the last batch back.
import { Injectable, computed, effect, inject, signal, untracked } from '@angular/core';
import { BatchProgress } from '../core/batch/batch-progress';
import { ActivityJournal } from '../core/journal/activity-journal';
import type { TextParams } from '../core/i18n/dictionary';
import { I18nService } from '../core/i18n/i18n.service';
import { SettingsStore } from '../core/settings/settings-store';
import { ToastCenter } from '../core/toasts/toast-center';
import type { TrashEntry, TrashRecord } from './remote-fs';
import { RemoteSession } from './remote-session';

/** How long the toast with "Annuler" stays. */
export const TRASH_UNDO_MS = 12_000;

/** Seconds in a day, for the purge age. */
const DAY_SECONDS = 86_400;

/** Where an entry goes back to: the folder and its former name. */
export function restoredPath(folder: string, name: string): string {
  return folder === '/' ? `/${name}` : `${folder}/${name}`;
}

/** Whole days since the entry was trashed; null when its time is unknown. */
export function trashAgeDays(at: number, nowMs: number): number | null {
  if (at <= 0) return null;
  return Math.floor((nowMs / 1000 - at) / DAY_SECONDS);
}

/** One entry to move: its name (for the toasts and the reselection) and its absolute path. */
export interface TrashItem {
  readonly name: string;
  readonly path: string;
}

@Injectable()
export class RemoteTrash {
  readonly #remote = inject(RemoteSession);
  readonly #journal = inject(ActivityJournal);
  readonly #toasts = inject(ToastCenter);
  readonly #i18n = inject(I18nService);
  readonly #settings = inject(SettingsStore);
  readonly #batch = new BatchProgress(this.#toasts, 'trash', this.#remote.sessionId);
  readonly #emptying = new BatchProgress(this.#toasts, 'trash-empty', this.#remote.sessionId);
  readonly #version = signal(0);
  #lastBatch: TrashRecord[] = [];

  /** Raised after every change, so that what shows the trash reloads. */
  readonly version = this.#version.asReadonly();
  /** A trashing batch runs. */
  readonly busy = this.#batch.busy;
  /** The connection keeps a trash and may be written to. */
  readonly available = computed(
    () => this.#remote.can.trash && this.#remote.connectionId() !== null && this.#remote.protection() !== 'readonly',
  );

  constructor() {
    // The undo target belongs to the connection it was made on.
    effect(() => {
      if (this.#remote.connectionId() === null) untracked(() => this.forget());
    });
    // Each settled listing of a folder purges what its trash has kept too long.
    effect(() => {
      const path = this.#remote.currentPath();
      this.#remote.entries();
      if (this.#remote.loading() || !this.available()) return;
      untracked(() => void this.purge(path));
    });
  }

  /** Moves the items; answers the names it could not move (all of them while another batch runs). */
  async trashPaths(items: readonly TrashItem[]): Promise<string[]> {
    if (items.length === 0) return [];
    const outcome = await this.#batch.run(
      items.length,
      {
        working: this.#t('working'),
        counting: (done, total) => this.#t('counting', { done, total }),
        stop: this.#t('stop'),
      },
      async (itemDone, stopRequested) => {
        const moved: { record: TrashRecord; name: string }[] = [];
        const failed: string[] = [];
        for (const item of items) {
          if (stopRequested()) break;
          try {
            const record = await this.#remote.withConnection((id) => this.#remote.fs().trash(id, item.path));
            moved.push({ record, name: item.name });
            this.#log('remove', item.path, this.#t('journalTrashed'), true);
          } catch (error) {
            failed.push(item.name);
            this.#log('remove', item.path, this.#i18n.errorText(error), false);
          }
          itemDone();
        }
        return { moved, failed };
      },
    );
    if (outcome === 'busy') {
      this.#toasts.info(this.#t('busy'));
      return items.map((item) => item.name);
    }
    const { moved, failed } = outcome;
    const moveSet = new Set(moved.map((done) => done.name));
    // Stopped before their turn: neither moved nor failed, they stay where they are and stay selected.
    const left = items.filter((item) => !moveSet.has(item.name) && !failed.includes(item.name));
    if (moved.length > 0) this.#lastBatch = moved.map((done) => done.record);
    this.#version.update((value) => value + 1);
    await this.#remote.refresh();

    if (moved.length > 0) {
      const what =
        moved.length === 1 ? this.#t('one', { name: moved[0].name }) : this.#t('many', { count: moved.length });
      this.#toasts.success(this.#t('done', { what }), {
        key: 'trash',
        life: TRASH_UNDO_MS,
        action: { label: this.#t('undo'), run: () => void this.undo() },
      });
    }
    if (failed.length > 0) {
      this.#toasts.error(this.#t(failed.length === 1 ? 'failedOne' : 'failedMany', { count: failed.length }), {
        detail: this.#t('failedDetail'),
      });
    }
    return [...failed, ...left.map((item) => item.name)];
  }

  /** Moves the last batch back where it was. */
  async undo(): Promise<void> {
    const batch = this.#lastBatch;
    this.#lastBatch = [];
    if (batch.length === 0) return;
    const restored: string[] = [];
    for (const record of batch) {
      try {
        await this.#remote.restoreEntry(record.path, record.origin, this.#t('journalRestored'));
        restored.push(record.origin);
      } catch {
        // The session's own journal line tells why.
      }
    }
    if (restored.length > 0) this.#journal.markUndone('remove', restored);
    this.#version.update((value) => value + 1);
    await this.#remote.refresh();
    if (restored.length > 0) {
      this.#toasts.success(this.#t(restored.length === 1 ? 'restoredOne' : 'restoredMany', { count: restored.length }));
    } else {
      this.#toasts.error(this.#t('restoreFailed'), { detail: this.#t('restoreFailedDetail') });
    }
  }

  /** The trash of a folder, newest first; empty without a trash or when it cannot be read. */
  async list(folder: string): Promise<TrashEntry[]> {
    const connectionId = this.#remote.connectionId();
    if (connectionId === null || !this.#remote.can.trash) return [];
    try {
      const entries = await this.#remote.fs().trashList(connectionId, folder);
      return [...entries].sort((a, b) => b.at - a.at);
    } catch {
      return [];
    }
  }

  /** Moves an entry back into the folder under its former name; a name taken meanwhile makes it fail. */
  async restore(entry: TrashEntry, folder: string): Promise<boolean> {
    const target = restoredPath(folder, entry.name);
    try {
      await this.#remote.restoreEntry(entry.path, target, this.#t('journalRestored'));
    } catch {
      this.#toasts.error(this.#t('restoreOneFailed', { name: entry.name }), { detail: this.#t('restoreOneHint') });
      return false;
    }
    this.#version.update((value) => value + 1);
    await this.#remote.refresh();
    this.#toasts.success(this.#t('restoredNamed', { name: entry.name }), { detail: folder });
    return true;
  }

  /** Removes an entry of the trash for good. */
  async destroy(entry: TrashEntry, escalate = true): Promise<boolean> {
    try {
      await this.#remote.destroyEntry(entry.path, entry.isDir, this.#t('journalDestroyed'), escalate);
    } catch {
      return false;
    }
    this.#version.update((value) => value + 1);
    return true;
  }

  /** Destroys everything in a folder's trash; answers how many went (0 while another emptying runs). */
  async empty(folder: string): Promise<number> {
    const entries = await this.list(folder);
    if (entries.length === 0) return 0;
    const outcome = await this.#emptying.run(
      entries.length,
      {
        working: this.#t('emptyWorking'),
        counting: (done, total) => this.#t('emptyCounting', { done, total }),
        stop: this.#t('stop'),
      },
      (itemDone, stopRequested) =>
        this.#remote.runBatch(async () => {
          let removed = 0;
          for (const entry of entries) {
            if (stopRequested()) break;
            if (await this.destroy(entry)) removed += 1;
            itemDone();
          }
          return removed;
        }),
    );
    if (outcome === 'busy') return 0;
    // Entries the privileged retry removed after the batch count too.
    const recovered = this.#remote.batchRecovered().size;
    if (recovered > 0) this.#version.update((value) => value + 1);
    const removed = outcome + recovered;
    if (removed > 0) {
      this.#toasts.success(this.#t('emptied'), {
        detail: this.#t(removed === 1 ? 'emptiedOne' : 'emptiedMany', { count: removed }),
      });
    }
    return removed;
  }

  /** Removes, without asking for more rights, what the folder's trash has kept longer than the setting allows. */
  async purge(folder: string): Promise<number> {
    const days = this.#settings.trashDays();
    const connectionId = this.#remote.connectionId();
    if (days <= 0 || connectionId === null || !this.available()) return 0;
    const cutOff = Date.now() / 1000 - days * DAY_SECONDS;
    let entries: TrashEntry[];
    try {
      entries = await this.#remote.fs().trashList(connectionId, folder);
    } catch {
      return 0;
    }
    let purged = 0;
    for (const entry of entries) {
      if (entry.at <= 0 || entry.at >= cutOff) continue;
      try {
        await this.#remote.fs().remove(connectionId, entry.path, entry.isDir);
        purged += 1;
      } catch {
        // Left for the next listing.
      }
    }
    if (purged > 0) {
      this.#journal.log('remove', 'remote', folder, this.#t('purged', { count: purged }), true, this.#remote.sessionId, true);
      this.#version.update((value) => value + 1);
    }
    return purged;
  }

  /** Nothing to undo once the connection has gone. */
  forget(): void {
    this.#lastBatch = [];
  }

  #log(kind: 'remove', target: string, detail: string, ok: boolean): void {
    this.#journal.log(kind, 'remote', target, detail, ok, this.#remote.sessionId);
  }

  #t(key: string, params?: TextParams): string {
    return this.#i18n.t(`trash.${key}`, params);
  }
}

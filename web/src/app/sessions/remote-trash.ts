// The tab session's remote trash: on servers that keep one, the explorer's ordinary delete moves entries into the
// ".velmar-trash" folder beside them, and the toast that reports it can move the last batch back.
import { Injectable, computed, effect, inject, signal, untracked } from '@angular/core';
import { BatchProgress } from '../core/batch/batch-progress';
import { ActivityJournal } from '../core/journal/activity-journal';
import type { TextParams } from '../core/i18n/dictionary';
import { I18nService } from '../core/i18n/i18n.service';
import { ToastCenter } from '../core/toasts/toast-center';
import type { TrashRecord } from './remote-fs';
import { RemoteSession } from './remote-session';

/** How long the toast with "Annuler" stays. */
export const TRASH_UNDO_MS = 12_000;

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
  readonly #batch = new BatchProgress(this.#toasts, 'trash', this.#remote.sessionId);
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

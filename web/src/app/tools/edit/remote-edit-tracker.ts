// One tab's external edit sessions: a server file opened in a program of this computer, whose saves the back end
// writes back. The list is newest first; each upload's outcome arrives as an event for every window, so only ids
// this tab started count. Closing the tab stops its sessions: nothing else would.
import { DestroyRef, Injectable, inject, signal } from '@angular/core';
import { call, type EditEvent } from '../../core/commands';
import { EarlyEvents } from '../../core/early-events';
import { I18nService } from '../../core/i18n/i18n.service';
import { SessionJournal } from '../../core/journal/activity-journal';
import { listenWhileAlive } from '../../core/owned-listen';
import { SettingsStore } from '../../core/settings/settings-store';
import { ToastCenter } from '../../core/toasts/toast-center';
import type { RemoteEditor } from '../../sessions/remote-editor';
import { RemoteSession } from '../../sessions/remote-session';
import { showSaveNotice } from '../../sessions/save-notice';

export type EditStatus = 'starting' | 'editing' | 'synced' | 'error';

export interface EditSessionRow {
  /** The back end's edit id; null while `edit_open` has not answered, or when it failed. */
  readonly id: string | null;
  readonly name: string;
  readonly remotePath: string;
  readonly status: EditStatus;
  /** When the last upload landed (ms since the epoch). */
  readonly lastSync: number | null;
  readonly error: string | null;
  readonly lastActivity: number;
}

/** How long a quiet row stays in the bar after its last news; an error row stays until stopped. */
export const EDIT_ROW_SHOWN_MS = 10_000;

@Injectable()
export class RemoteEditTracker implements RemoteEditor {
  readonly #remote = inject(RemoteSession);
  readonly #settings = inject(SettingsStore);
  readonly #journal = inject(SessionJournal);
  readonly #i18n = inject(I18nService);
  readonly #toasts = inject(ToastCenter);

  readonly sessions = signal<readonly EditSessionRow[]>([]);
  /** Uploads' outcomes that came before `edit_open` answered their id (an editor may save at once). */
  readonly #early = new EarlyEvents<{ kind: 'synced' | 'error'; event: EditEvent }>();

  constructor() {
    listenWhileAlive<EditEvent>('edit:synced', ({ payload }) => this.#heard({ kind: 'synced', event: payload }));
    listenWhileAlive<EditEvent>('edit:error', ({ payload }) => this.#heard({ kind: 'error', event: payload }));
    inject(DestroyRef).onDestroy(() => {
      for (const row of this.sessions())
        if (row.id !== null) void call('edit_stop', { editId: row.id }).catch(() => {});
    });
  }

  async start(remotePath: string, name: string): Promise<void> {
    // Counted from the send: a second start while the first is on its way must not open a second editor. Only a
    // start that failed gives way to a new one.
    const live = (row: EditSessionRow) =>
      row.remotePath === remotePath && (row.id !== null || row.status === 'starting');
    if (this.sessions().some(live)) return;
    const connectionId = this.#remote.connectionId();
    const refusal =
      connectionId === null || !this.#remote.can.externalEdit
        ? this.#i18n.t('tools.edit.needsSftp')
        : this.#remote.protection() === 'readonly'
          ? this.#i18n.t('tools.edit.readonly')
          : null;
    const started: EditSessionRow = {
      id: null,
      name,
      remotePath,
      status: refusal === null ? 'starting' : 'error',
      lastSync: null,
      error: refusal,
      lastActivity: Date.now(),
    };
    this.sessions.update((rows) => [started, ...rows.filter((row) => row.remotePath !== remotePath)]);
    if (refusal !== null || connectionId === null) return;
    const editor = this.#settings.editorApp().trim();
    const waiting = this.#early.wait();
    try {
      const { id } = await call('edit_open', { connectionId, remotePath, opener: editor === '' ? null : editor });
      this.#replace(started, { ...started, id, status: 'editing', lastActivity: Date.now() });
      this.#journal.log('edit', 'remote', remotePath, this.#i18n.t('tools.edit.journalOpened'));
      for (const early of waiting.claim(id)) this.#heard(early);
    } catch (failure) {
      waiting.cancel();
      const message = failure instanceof Error ? failure.message : String(failure);
      this.#replace(started, { ...started, status: 'error', error: message, lastActivity: Date.now() });
    }
  }

  /** Ends a session (or dismisses a failed start); the back end's answer does not matter. */
  async stop(row: EditSessionRow): Promise<void> {
    this.sessions.update((rows) => rows.filter((each) => each !== row));
    if (row.id === null) return;
    try {
      await call('edit_stop', { editId: row.id });
    } catch {
      // The copy goes at exit at the latest.
    }
  }

  #heard({ kind, event }: { kind: 'synced' | 'error'; event: EditEvent }): void {
    const row = this.sessions().find((each) => each.id === event.id);
    if (!row) {
      this.#early.hold(event.id, { kind, event });
      return;
    }
    const now = Date.now();
    if (kind === 'synced') {
      this.#update(event.id, (each) => ({ ...each, status: 'synced', lastSync: now, lastActivity: now, error: null }));
      if (event.notice) {
        const notice = { notice: event.notice, detail: event.detail ?? '' };
        showSaveNotice(this.#toasts, this.#i18n, notice, row.remotePath);
      }
      return;
    }
    this.#update(event.id, (each) => ({ ...each, status: 'error', error: event.message, lastActivity: now }));
    this.#journal.log('edit', 'remote', row.remotePath, event.message, false);
  }

  #update(id: string, change: (row: EditSessionRow) => EditSessionRow): void {
    this.sessions.update((rows) => rows.map((row) => (row.id === id ? change(row) : row)));
  }

  #replace(row: EditSessionRow, next: EditSessionRow): void {
    this.sessions.update((rows) => rows.map((each) => (each === row ? next : each)));
  }
}

// The updater of one window: checks for a signed release (in the main window 5 s after start, then every 6 hours),
// downloads and installs it through the shell, then restarts. Each step goes to the updater log; a failing log
// call never stops the flow.
import { DestroyRef, Injectable, computed, inject, signal } from '@angular/core';
import { Channel } from '../bridge';
import { call, type UpdateEvent, type UpdateRecord } from '../commands';
import { textOf } from '../errors';
import { appVersion, isMainWindow } from '../window';

export type UpdateStatus =
  | { kind: 'idle' }
  | { kind: 'checking' }
  | { kind: 'available'; version: string }
  | { kind: 'upToDate' }
  | { kind: 'downloading'; transferred: number; total: number }
  | { kind: 'ready' }
  | { kind: 'error'; message: string };

export const FIRST_CHECK_DELAY_MS = 5_000;
export const CHECK_INTERVAL_MS = 21_600_000;

const BUSY: ReadonlySet<UpdateStatus['kind']> = new Set(['checking', 'downloading', 'ready']);
const AVAILABLE: ReadonlySet<UpdateStatus['kind']> = new Set(['available', 'downloading', 'ready']);

@Injectable({ providedIn: 'root' })
export class UpdateService {
  readonly #status = signal<UpdateStatus>({ kind: 'idle' });
  readonly #currentVersion = signal('…');
  readonly #notes = signal<string | null>(null);
  #pending: UpdateRecord | null = null;
  #started = false;
  #timers: ReturnType<typeof setTimeout>[] = [];

  readonly status = this.#status.asReadonly();
  readonly currentVersion = this.#currentVersion.asReadonly();
  readonly notes = this.#notes.asReadonly();
  readonly updateAvailable = computed(() => AVAILABLE.has(this.#status().kind));
  /** True while a new check would be refused. */
  readonly busy = computed(() => BUSY.has(this.#status().kind));

  constructor() {
    inject(DestroyRef).onDestroy(() => {
      for (const timer of this.#timers) clearTimeout(timer);
      this.#timers = [];
    });
  }

  /** Once per window: the version, and in the main window the periodic silent check. */
  start(): void {
    if (this.#started) return;
    this.#started = true;
    appVersion().then(
      (version) => {
        this.#currentVersion.set(version);
        this.#log(`app démarrée, version ${version}`);
      },
      () => this.#currentVersion.set('?'),
    );
    if (!isMainWindow()) return;
    const first = setTimeout(() => {
      void this.checkForUpdates(true);
      const every = setInterval(() => void this.checkForUpdates(true), CHECK_INTERVAL_MS);
      this.#timers.push(every);
    }, FIRST_CHECK_DELAY_MS);
    this.#timers.push(first);
  }

  async checkForUpdates(silent = false): Promise<void> {
    if (this.busy()) return;
    if (!silent) this.#status.set({ kind: 'checking' });
    try {
      const found = await call('plugin:updater|check');
      if (found) {
        this.#pending = found;
        this.#log(`mise à jour trouvée : ${found.version}`);
        const notes = (found.body ?? '').trim();
        this.#notes.set(notes === '' ? null : notes);
        this.#status.set({ kind: 'available', version: found.version });
      } else {
        this.#pending = null;
        this.#notes.set(null);
        if (!silent) this.#status.set({ kind: 'upToDate' });
      }
    } catch (error) {
      const text = textOf(error);
      this.#log(`vérification échouée (silencieux=${silent}) : ${text}`);
      if (!silent) this.#status.set({ kind: 'error', message: `Vérification impossible : ${text}` });
    }
  }

  async install(): Promise<void> {
    const pending = this.#pending;
    if (!pending || BUSY.has(this.#status().kind)) return;
    let total = 0;
    let transferred = 0;
    this.#status.set({ kind: 'downloading', transferred: 0, total: 0 });
    this.#log(`installation de ${pending.version} : téléchargement démarré`);
    const progress = new Channel<UpdateEvent>((message) => {
      if (message.event === 'Started') {
        total = message.data.contentLength ?? 0;
        this.#log(`téléchargement démarré, taille=${total}`);
        this.#status.set({ kind: 'downloading', transferred, total });
      } else if (message.event === 'Progress') {
        transferred += message.data.chunkLength;
        this.#status.set({ kind: 'downloading', transferred, total });
      } else if (message.event === 'Finished') {
        this.#log('téléchargement terminé, vérification et remplacement en cours');
        this.#status.set({ kind: 'ready' });
      }
    });
    try {
      await call('plugin:updater|download_and_install', { rid: pending.rid, onEvent: progress });
      this.#status.set({ kind: 'ready' });
      await this.#log('remplacement terminé, relance de l’application…');
      await call('plugin:process|restart');
    } catch (error) {
      const text = textOf(error);
      this.#log(`installation échouée : ${text}`);
      this.#status.set({ kind: 'error', message: `Installation impossible : ${text}` });
    }
  }

  /** Shows the updater log in the file manager; failures are ignored. */
  async revealLog(): Promise<void> {
    try {
      const path = await call('update_log_path');
      await call('plugin:opener|reveal_item_in_dir', { path });
    } catch {
      // Nothing to show: the log is a convenience.
    }
  }

  async #log(message: string): Promise<void> {
    await call('update_log', { message }).catch(() => {});
  }
}

/** The download's share in percent, or null when the size is unknown. */
export function downloadPercent(status: UpdateStatus): number | null {
  if (status.kind !== 'downloading' || status.total <= 0) return null;
  return Math.min(100, Math.round((status.transferred / status.total) * 100));
}

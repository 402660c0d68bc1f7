// The window's copy of the settings record: loaded and checked at start, written back on every change, and the idle
// time-out pushed to the back end whenever it changes. Other windows' changes come in through reloadFromStorage.
import { Injectable, computed, inject, signal } from '@angular/core';
import { call } from '../commands';
import { PageStorage } from '../storage/page-storage';
import { SETTINGS_KEY, loadSettings, type Settings } from './settings-record';

@Injectable({ providedIn: 'root' })
export class SettingsStore {
  readonly #storage = inject(PageStorage);
  readonly #settings = signal<Settings>(loadSettings(this.#storage.read(SETTINGS_KEY)));
  readonly #panelOpen = signal(false);

  readonly settings = this.#settings.asReadonly();

  readonly showHidden = computed(() => this.#settings().showHidden);
  readonly verifyTransfers = computed(() => this.#settings().verifyTransfers);
  readonly formatOnSave = computed(() => this.#settings().formatOnSave);
  readonly notifications = computed(() => this.#settings().notifications);
  readonly askDownloadDir = computed(() => this.#settings().askDownloadDir);
  readonly trashDays = computed(() => this.#settings().trashDays);
  readonly parallelTransfers = computed(() => this.#settings().parallelTransfers);
  readonly idleMinutes = computed(() => this.#settings().idleMinutes);
  readonly editorApp = computed(() => this.#settings().editorApp);
  readonly localHome = computed(() => this.#settings().localHome);
  readonly lang = computed(() => this.#settings().lang);
  readonly loginMotion = computed(() => this.#settings().loginMotion);
  readonly terminalFontSize = computed(() => this.#settings().terminalFontSize);
  readonly terminalLineHeight = computed(() => this.#settings().terminalLineHeight);
  readonly terminalCursor = computed(() => this.#settings().terminalCursor);
  readonly terminalDisplay = computed(() => this.#settings().terminalDisplay);
  readonly terminalPrompt = computed(() => this.#settings().terminalPrompt);
  readonly terminalPromptShape = computed(() => this.#settings().terminalPromptShape);
  readonly terminalPromptSegments = computed(() => this.#settings().terminalPromptSegments);

  /** Whether this window shows the settings panel; never stored. */
  readonly panelOpen = this.#panelOpen.asReadonly();

  constructor() {
    // The defaults are written on first start too.
    this.#persist();
    this.#sendIdleTimeout();
  }

  /** Merges the keys given; callers pass valid values. */
  update(patch: Partial<Settings>): void {
    this.#replace({ ...this.#settings(), ...patch });
  }

  /** Takes the stored record when it differs from the one held (another window changed it). */
  reloadFromStorage(): void {
    this.#replace(loadSettings(this.#storage.read(SETTINGS_KEY)));
  }

  openPanel(): void {
    this.#panelOpen.set(true);
  }

  closePanel(): void {
    this.#panelOpen.set(false);
  }

  #replace(next: Settings): void {
    const current = this.#settings();
    if (JSON.stringify(next) === JSON.stringify(current)) return;
    this.#settings.set(next);
    this.#persist();
    if (next.idleMinutes !== current.idleMinutes) this.#sendIdleTimeout();
  }

  #persist(): void {
    this.#storage.write(SETTINGS_KEY, JSON.stringify(this.#settings()));
  }

  #sendIdleTimeout(): void {
    // Every window sends it; the last one wins in the back end. It may not be served yet: ignored.
    call('set_idle_timeout', { minutes: this.#settings().idleMinutes }).catch(() => {});
  }
}

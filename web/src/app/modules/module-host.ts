// Runs the enabled modules of the catalogue, each in its own worker, in the main window only. A worker's one way out
// is a message to this host; what it says is screened by the gate, and its permissions come from the catalogue.
import { Injectable, InjectionToken, Injector, computed, effect, inject, signal, untracked } from '@angular/core';
import { call, type ModuleItem, type RawEntry } from '../core/commands';
import { DialogService } from '../core/dialogs/dialog-service';
import { I18nService } from '../core/i18n/i18n.service';
import { ActivityJournal } from '../core/journal/activity-journal';
import { ToastCenter } from '../core/toasts/toast-center';
import { isMainWindow } from '../core/window';
import { FIRST_TAB_TRANSFERS } from '../sessions/first-tab-transfers';
import { NO_CONNECTION, type RemoteSession } from '../sessions/remote-session';
import { TabSessions } from '../sessions/tab-sessions';
import { DockLayout } from '../workbench/dock/dock-service';
import type { PaletteCommand } from '../workbench/palette/palette-command';
import { workerSource } from './module-bootstrap';
import { MessageBudget, screenMessage } from './module-gate';
import { readModuleStore, writeModuleValue } from './module-storage';
import { RENDER_SHAPE_REFUSAL, readView, type PanelView } from './module-view';
import { TransferEnds } from './transfer-ends';

/** What the host needs of a worker: the browser's Worker, or a stand-in in tests. */
export interface ModuleWorker {
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  postMessage(message: unknown): void;
  terminate(): void;
}

/** Makes a classic worker from a blob; its address is revoked once the worker exists. */
export function blobWorker(source: string): ModuleWorker {
  const url = URL.createObjectURL(new Blob([source], { type: 'application/javascript' }));
  try {
    return new Worker(url);
  } finally {
    URL.revokeObjectURL(url);
  }
}

export const MODULE_WORKERS = new InjectionToken<(source: string) => ModuleWorker>('MODULE_WORKERS', {
  providedIn: 'root',
  factory: () => blobWorker,
});

/** The clock the host's budgets and notices read; tests move it. */
export const MODULE_CLOCK = new InjectionToken<() => number>('MODULE_CLOCK', {
  providedIn: 'root',
  factory: () => () => Date.now(),
});

export const MODULES_PANEL = 'modules';
export const PANEL_OFFERED_KEY = 'velmar:modules-panel-offered';
const DOCK_KEY = 'velmar:dock';
const DEFAULT_READ_BYTES = 262144;
const QUIET_START_MS = 3000;

interface Running {
  readonly item: ModuleItem;
  readonly worker: ModuleWorker;
  readonly startedAt: number;
  readonly budget: MessageBudget;
  readonly commands: Map<string, PaletteCommand>;
}

type Params = Record<string, unknown>;

const text = (value: unknown, fallback = ''): string =>
  value === undefined || value === null ? fallback : String(value);

function failureText(error: unknown, i18n: I18nService): string {
  return error instanceof Error ? String(error) : i18n.errorText(error);
}

@Injectable({ providedIn: 'root' })
export class ModuleHost {
  readonly #i18n = inject(I18nService);
  readonly #journal = inject(ActivityJournal);
  readonly #toasts = inject(ToastCenter);
  readonly #dialogs = inject(DialogService);
  readonly #tabs = inject(TabSessions);
  readonly #dock = inject(DockLayout);
  readonly #firstTabTransfers = inject(FIRST_TAB_TRANSFERS);
  readonly #createWorker = inject(MODULE_WORKERS);
  readonly #now = inject(MODULE_CLOCK);
  readonly #injector = inject(Injector);

  readonly #running = new Map<string, Running>();
  /** Items that failed to start: tried again only once the catalogue gives a new item. */
  readonly #failed = new Map<string, ModuleItem>();
  readonly #commands = signal<readonly PaletteCommand[]>([]);
  readonly #views = signal<readonly PanelView[]>([]);
  readonly #runningSlugs = signal<readonly string[]>([]);
  #started = false;

  /** The palette commands of the running modules. */
  readonly commands = this.#commands.asReadonly();
  /** The rendered views, in the order they were last rendered. */
  readonly panelViews = this.#views.asReadonly();
  readonly runningSlugs = this.#runningSlugs.asReadonly();

  readonly #focusedRemote = computed(() => this.#tabs.focused()?.remote() ?? null);

  /** Starts the host once; only the main window runs modules. */
  start(items: () => readonly ModuleItem[], refresh: () => Promise<void>): void {
    if (this.#started || !isMainWindow()) return;
    this.#started = true;
    if (globalThis.localStorage?.getItem(DOCK_KEY) !== null) this.#markOffered();
    void refresh();
    effect(
      () => {
        const list = items();
        untracked(() => this.#reconcile(list));
      },
      { injector: this.#injector },
    );
    this.#followSession();
    this.#followPanel();
    this.#followTransfers();
  }

  /** Sends an event to every running module holding "events". */
  broadcast(event: string, payload: unknown): void {
    for (const running of this.#running.values()) {
      if (running.item.permissions.includes('events')) {
        this.#post(running, { kind: 'invoke', target: `event:${event}`, payload });
      }
    }
  }

  #reconcile(items: readonly ModuleItem[]): void {
    const wanted = new Map(
      items.filter((item) => item.enabled && item.error === null).map((item) => [item.slug, item]),
    );
    for (const slug of [...this.#running.keys()]) {
      if (!wanted.has(slug)) this.stop(slug);
    }
    // A module switched off while its file is read is not started when the read ends.
    for (const slug of [...this.#failed.keys()]) {
      if (!wanted.has(slug)) this.#failed.delete(slug);
    }
    for (const [slug, item] of wanted) {
      if (this.#running.has(slug) || this.#failed.get(slug) === item) continue;
      void this.startModule(item);
    }
  }

  async startModule(item: ModuleItem): Promise<void> {
    this.#failed.set(item.slug, item);
    let code: string;
    try {
      code = await call('module_read_file', { slug: item.slug, file: item.main });
    } catch (error) {
      this.#journal.log('error', 'local', item.name, this.#t('loadFailed') + this.#i18n.errorText(error), false);
      return;
    }
    // Switched off, or started by another turn, while its file was read.
    if (this.#running.has(item.slug) || this.#failed.get(item.slug) !== item) return;
    let worker: ModuleWorker;
    try {
      worker = this.#createWorker(workerSource(item.slug, code));
    } catch (error) {
      this.#journal.log('error', 'local', item.name, this.#t('workerFailed') + failureText(error, this.#i18n), false);
      return;
    }
    this.#failed.delete(item.slug);
    const running: Running = {
      item,
      worker,
      startedAt: this.#now(),
      budget: new MessageBudget(this.#now),
      commands: new Map(),
    };
    this.#running.set(item.slug, running);
    this.#runningSlugs.set([...this.#running.keys()]);
    worker.onmessage = (event) => this.#receive(running, event.data);
    worker.onerror = (event) => {
      event.preventDefault?.();
      this.#journal.log('error', 'local', item.name, text(event.message, this.#t('workerError')), false);
    };
    const remote = this.#focusedRemote();
    this.#post(running, {
      kind: 'activate',
      granted: [...item.permissions],
      context: { connected: remote?.connectionId() != null, protocol: remote?.protocol() ?? 'sftp' },
    });
    this.#journal.log('module', 'local', item.name, this.#t('activated'));
  }

  stop(slug: string, detail = this.#t('deactivated'), ok = true): void {
    const running = this.#running.get(slug);
    if (!running) return;
    running.worker.terminate();
    this.#running.delete(slug);
    this.#runningSlugs.set([...this.#running.keys()]);
    this.#publishCommands();
    this.#views.update((views) => views.filter((view) => view.slug !== slug));
    this.#journal.log('module', 'local', running.item.name, detail, ok);
  }

  #receive(running: Running, data: unknown): void {
    if (this.#running.get(running.item.slug) !== running) return;
    const isRequest = data !== null && typeof data === 'object' && (data as { kind?: unknown }).kind === 'request';
    if (!running.budget.admit(isRequest)) {
      // A flood or a pile of unanswered requests: the module goes, and stays off until the catalogue changes.
      this.#failed.set(running.item.slug, running.item);
      this.stop(running.item.slug, this.#t('flooded'), false);
      return;
    }
    const decision = screenMessage(data, running.item.permissions);
    if (decision.kind === 'ignore') {
      if (isRequest) running.budget.answered();
      return;
    }
    if (decision.kind === 'refuse') {
      this.#answer(running, decision.id, { error: decision.error });
      return;
    }
    void this.#perform(running, decision.method, decision.params).then(
      (result) => this.#answer(running, decision.id, { result: result ?? null }),
      (error: unknown) => this.#answer(running, decision.id, { error: failureText(error, this.#i18n) }),
    );
  }

  #answer(running: Running, id: number, outcome: { result: unknown } | { error: string }): void {
    running.budget.answered();
    if (this.#running.get(running.item.slug) !== running) return;
    this.#post(running, { kind: 'response', id, ...outcome });
  }

  #post(running: Running, message: unknown): void {
    try {
      running.worker.postMessage(message);
    } catch (error) {
      // A result that cannot be cloned is an error for that request only.
      const id = (message as { id?: unknown }).id;
      if (typeof id === 'number') {
        running.worker.postMessage({ kind: 'response', id, error: failureText(error, this.#i18n) });
      }
    }
  }

  #perform(running: Running, method: string, params: Params): Promise<unknown> {
    const item = running.item;
    switch (method) {
      case 'commands.register':
        return Promise.resolve(this.#register(running, params));
      case 'events.subscribe':
        return Promise.resolve(null);
      case 'fs.remote.currentPath':
        return Promise.resolve(this.#focusedRemote()?.currentPath() ?? '/');
      case 'fs.remote.currentEntries':
        return Promise.resolve((this.#focusedRemote()?.entries() ?? []).map((entry) => ({ ...entry })));
      case 'fs.remote.list':
        return this.#withRemote((remote) =>
          remote
            .moduleList(text(params['path'], '/') || '/')
            .then((entries) => entries.map(({ name, isDir, size }) => ({ name, isDir, size }))),
        );
      case 'fs.remote.mkdir':
        return this.#withRemote((remote) => remote.moduleMkdir(text(params['path'])));
      case 'fs.remote.createFile':
        return this.#withRemote((remote) => remote.moduleCreateFile(text(params['path'])));
      case 'fs.remote.writeText':
        return this.#withRemote(async (remote) => {
          const path = text(params['path']);
          await this.#confirmOnGuardedServer(remote, item, 'write', path);
          return remote.moduleWriteText(path, text(params['content']));
        });
      case 'fs.remote.rename':
        return this.#withRemote((remote) => remote.moduleRename(text(params['from']), text(params['to'])));
      case 'fs.remote.remove':
        return this.#withRemote(async (remote) => {
          const path = text(params['path']);
          await this.#confirmOnGuardedServer(remote, item, 'remove', path);
          return remote.moduleRemove(path, params['isDir'] === true);
        });
      case 'fs.local.list':
        return call('local_list_dir', { path: text(params['path']) }).then((raw) =>
          (raw ?? []).map((entry: RawEntry) => ({ name: entry.name, isDir: entry.is_dir, size: entry.size })),
        );
      case 'fs.local.readText': {
        const asked = Number(params['maxBytes']);
        const maxBytes = Number.isSafeInteger(asked) && asked > 0 ? asked : DEFAULT_READ_BYTES;
        return call('local_read_text', { path: text(params['path']), maxBytes });
      }
      case 'sys.stats':
        return this.#withRemote((remote) => remote.systemStats());
      case 'sys.diskUsage':
        return this.#withRemote((remote) => remote.diskUsage(text(params['path'], '/') || '/'));
      case 'storage.get': {
        const store = readModuleStore(item.slug);
        const key = text(params['key']);
        return Promise.resolve(Object.hasOwn(store, key) ? store[key] : null);
      }
      case 'storage.set':
        return Promise.resolve().then(() => writeModuleValue(item.slug, text(params['key']), params['value']));
      case 'storage.keys':
        return Promise.resolve(Object.keys(readModuleStore(item.slug)));
      case 'ui.render':
        return Promise.resolve().then(() => this.#render(running, params));
      case 'notify':
        return Promise.resolve(this.#notify(running, params));
      default:
        // The gate lets through only the methods above.
        return Promise.reject(new Error(method));
    }
  }

  #withRemote<T>(work: (remote: RemoteSession) => Promise<T>): Promise<T> {
    const remote = this.#focusedRemote();
    if (!remote) return Promise.reject(NO_CONNECTION);
    return work(remote);
  }

  /** On a server that asks for its name before a change, the module's removal or write asks too, naming it. */
  async #confirmOnGuardedServer(remote: RemoteSession, item: ModuleItem, what: 'write' | 'remove', path: string) {
    if (remote.protection() !== 'confirm') return;
    const host = remote.host();
    const typed = await this.#dialogs.prompt({
      title: this.#t(what === 'write' ? 'confirmWrite' : 'confirmRemove', { name: item.name, path }),
      message: this.#t('confirmMessage', { host }),
      placeholder: host,
      danger: true,
    });
    if (typed?.trim() !== host) throw this.#t('confirmRefused');
  }

  #register(running: Running, params: Params): null {
    const own = text(params['id']);
    const id = `module:${running.item.slug}:${own}`;
    const keywords = params['keywords'];
    running.commands.set(own, {
      id,
      category: 'commandes',
      label: text(params['title'], own),
      icon: 'layout-grid',
      hint: running.item.name,
      ...(keywords !== undefined && keywords !== null && { keywords: String(keywords) }),
      run: () => {
        if (this.#running.get(running.item.slug) === running) this.#post(running, { kind: 'invoke', target: own });
      },
    });
    this.#publishCommands();
    return null;
  }

  #publishCommands(): void {
    this.#commands.set([...this.#running.values()].flatMap((running) => [...running.commands.values()]));
  }

  #render(running: Running, params: Params): null {
    const view = readView(params['view']);
    if (!view) throw RENDER_SHAPE_REFUSAL;
    const given = params['view'] as Record<string, unknown>;
    const title =
      typeof params['title'] === 'string' && params['title'] !== ''
        ? params['title']
        : typeof given['title'] === 'string' && given['title'] !== ''
          ? given['title']
          : running.item.name;
    const slug = running.item.slug;
    const before = this.#views();
    this.#views.set([
      ...before.filter((shown) => shown.slug !== slug),
      { slug, moduleName: running.item.name, panelId: `${slug}:main`, title, view },
    ]);
    if (before.length === 0 && globalThis.localStorage?.getItem(PANEL_OFFERED_KEY) === null) {
      this.#markOffered();
      this.#dock.openPanel(MODULES_PANEL);
    }
    return null;
  }

  #notify(running: Running, params: Params): null {
    const message = text(params['message']);
    const error = params['level'] === 'error';
    const name = running.item.name;
    this.#journal.log('module', 'local', name, message, !error);
    const options = { detail: name, key: `module:${running.item.slug}` };
    if (error) this.#toasts.error(message, options);
    else if (this.#now() - running.startedAt >= QUIET_START_MS) this.#toasts.info(message, options);
    return null;
  }

  #markOffered(): void {
    try {
      localStorage.setItem(PANEL_OFFERED_KEY, '1');
    } catch {
      // Offered again at the next first render: nothing else depends on it.
    }
  }

  /** "connected", "disconnected" and "path-changed" of the focused session; none at start. */
  #followSession(): void {
    const injector = this.#injector;
    let connected: boolean | undefined;
    effect(
      () => {
        const remote = this.#focusedRemote();
        const now = remote?.connectionId() != null;
        const protocol = remote?.protocol() ?? 'sftp';
        if (connected !== undefined && now !== connected) {
          untracked(() => this.broadcast(now ? 'connected' : 'disconnected', { protocol }));
        }
        connected = now;
      },
      { injector },
    );
    let path: string | undefined;
    effect(
      () => {
        const now = this.#focusedRemote()?.currentPath();
        if (now !== undefined && path !== undefined && now !== path)
          untracked(() => this.broadcast('path-changed', { path: now }));
        path = now;
      },
      { injector },
    );
  }

  /** "transfer-done" for each transfer of the first tab that reaches "done". */
  #followTransfers(): void {
    const ends = new TransferEnds();
    effect(
      () => {
        const done = ends.next(this.#firstTabTransfers());
        untracked(() => done.forEach((payload) => this.broadcast('transfer-done', payload)));
      },
      { injector: this.#injector },
    );
  }

  #followPanel(): void {
    let visible: boolean | undefined;
    effect(
      () => {
        const now = this.#dock.activePanels().includes(MODULES_PANEL);
        if (visible !== undefined && now !== visible)
          untracked(() => this.broadcast('panel-visibility', { visible: now }));
        visible = now;
      },
      { injector: this.#injector },
    );
  }

  #t(key: string, params?: Record<string, string>): string {
    return this.#i18n.t(`modules.host.${key}`, params);
  }
}

// The tab session's remote search: the query and its options, the search under way on the server, and its hits as
// they stream in. Only the events of the search this tab started count.
import { Injectable, computed, effect, inject, signal, untracked } from '@angular/core';
import {
  call,
  type SearchDoneEvent,
  type SearchErrorEvent,
  type SearchHit,
  type SearchHitEvent,
} from '../../core/commands';
import { DialogService } from '../../core/dialogs/dialog-service';
import { EarlyEvents, type EarlyWait } from '../../core/early-events';
import { I18nService } from '../../core/i18n/i18n.service';
import { listenWhileAlive } from '../../core/owned-listen';
import { RemoteSession } from '../../sessions/remote-session';
import type { SearchSeeder } from '../../sessions/search-seeder';
import { DockLayout } from '../../workbench/dock/dock-service';
import { PreviewDocs } from '../preview/preview-docs';
import { checkPattern, constructNames, escapePattern } from './pattern-check';
import { addToolsTexts } from '../tools-texts';

export type SearchMode = 'names' | 'content';
export type SearchReason = SearchDoneEvent['reason'];

export interface LaunchedSearch {
  readonly query: string;
  readonly regex: boolean;
  readonly caseSensitive: boolean;
}

/** The last non-empty component of a path, and the folder before its last "/" ("/" when none). */
export function hitName(path: string): string {
  return (
    path
      .split('/')
      .filter((part) => part !== '')
      .pop() ?? path
  );
}
export function hitFolder(path: string): string {
  const cut = path.lastIndexOf('/');
  return cut <= 0 ? '/' : path.slice(0, cut);
}

@Injectable()
export class RemoteSearch implements SearchSeeder {
  readonly #texts = addToolsTexts();
  readonly #remote = inject(RemoteSession);
  readonly #i18n = inject(I18nService);
  readonly #dialogs = inject(DialogService);
  readonly #preview = inject(PreviewDocs);
  readonly #dock = inject(DockLayout);
  readonly #wantsFocus = signal(false);

  readonly query = signal('');
  readonly mode = signal<SearchMode>('names');
  readonly regex = signal(false);
  readonly caseSensitive = signal(false);
  /** null: the displayed folder; "/": the whole server; else that folder. */
  readonly scope = signal<string | null>(null);
  readonly launched = signal<LaunchedSearch | null>(null);
  readonly running = signal(false);
  readonly hits = signal<readonly SearchHit[]>([]);
  readonly total = computed(() => this.hits().length);
  readonly searchedRoot = signal('');
  readonly doneReason = signal<SearchReason | null>(null);
  readonly error = signal<string | null>(null);
  // A content search runs a command line on the server, as a shell does: only connections that run commands offer it.
  readonly contentAvailable = computed(() => this.#remote.can.shell);
  readonly searchId = signal<string | null>(null);

  /** Events that came while the start's answer was on its way: the first hits, even the end, can come before it. */
  readonly #early = new EarlyEvents<() => void>();
  #waiting: EarlyWait<() => void> | null = null;

  constructor() {
    listenWhileAlive<SearchHitEvent>('search:hit', ({ payload }) =>
      this.#take(payload.id, () => this.hits.update((hits) => [...hits, ...payload.hits])),
    );
    listenWhileAlive<SearchDoneEvent>('search:done', ({ payload }) =>
      this.#take(payload.id, () => {
        this.running.set(false);
        this.doneReason.set(payload.reason);
      }),
    );
    listenWhileAlive<SearchErrorEvent>('search:error', ({ payload }) =>
      this.#take(payload.id, () => {
        this.running.set(false);
        this.error.set(payload.message);
      }),
    );
    effect(() => {
      if (this.#remote.connectionId() === null) untracked(() => this.reset());
    });
  }

  /** Set by a seed until the pane that shows it has put the focus in its field. */
  readonly wantsFocus = this.#wantsFocus.asReadonly();

  /** A non-empty query replaces the current one; the scope is set either way. */
  seed(query = '', scope: string | null = null): void {
    if (query !== '') this.query.set(query);
    this.scope.set(scope);
    this.#wantsFocus.set(true);
  }

  focusTaken(): void {
    this.#wantsFocus.set(false);
  }

  /**
   * A content hit opens in the preview at its line, with the launched query found there; a folder is listed in the
   * explorer (a stat tells when the hit does not say); a file opens in the preview.
   */
  async open(hit: SearchHit): Promise<void> {
    const name = hitName(hit.path);
    if (hit.line !== null) {
      const launched = this.launched();
      this.#dock.openPanel('preview');
      await this.#preview.openFileAt(hit.path, name, { line: hit.line, ...launched });
      return;
    }
    if (hit.isDir || (await this.#remote.stat(hit.path))?.isDir === true) {
      this.#dock.focusPanel('server');
      await this.#remote.listDir(hit.path);
      return;
    }
    this.#dock.openPanel('preview');
    this.#preview.openFile(hit.path, name);
  }

  async start(): Promise<void> {
    const query = this.query().trim();
    const connectionId = this.#remote.connectionId();
    if (query === '' || this.running() || connectionId === null) return;
    const content = this.mode() === 'content';
    if (content && !this.contentAvailable()) {
      this.#refuse(this.#i18n.t('tools.search.contentNeedsSsh'));
      return;
    }
    let pattern: string;
    let plain: string | null;
    if (this.regex()) {
      const check = checkPattern(query);
      if (!check.valid) {
        const error = check.error ?? this.#i18n.t('tools.patterns.invalid');
        this.#refuse(this.#i18n.t('tools.search.invalidPattern', { error }));
        return;
      }
      if (check.posix === null) {
        const what = constructNames((key) => this.#i18n.t(key), check.notPortable).join(', ');
        this.#refuse(this.#i18n.t('tools.search.notPortable', { what }));
        return;
      }
      pattern = check.posix;
      plain = null;
    } else {
      pattern = escapePattern(query);
      plain = query;
    }
    const root = this.scope() ?? this.#remote.currentPath();
    if (content && root === '/' && this.#remote.environment() === 'prod' && !(await this.#confirmProd())) return;
    this.hits.set([]);
    this.error.set(null);
    this.doneReason.set(null);
    this.searchedRoot.set(root);
    this.launched.set({ query, regex: this.regex(), caseSensitive: this.caseSensitive() });
    this.running.set(true);
    this.searchId.set(null);
    const waiting = this.#early.wait();
    this.#waiting = waiting;
    try {
      const caseSensitive = this.caseSensitive();
      const id = await call('search_start', { connectionId, root, pattern, content, caseSensitive, plain });
      // A reset while it started gave it up: its events are not shown.
      const given = this.#waiting !== waiting;
      if (!given) this.#waiting = null;
      this.searchId.set(id);
      for (const apply of waiting.claim(id)) if (!given) apply();
    } catch (failure) {
      waiting.cancel();
      if (this.#waiting === waiting) this.#waiting = null;
      this.running.set(false);
      this.error.set(failure instanceof Error ? failure.message : String(failure));
    }
  }

  /** A query refused before it reached the server: the last search's results no longer answer what is typed. */
  #refuse(message: string): void {
    this.hits.set([]);
    this.doneReason.set(null);
    this.launched.set(null);
    this.error.set(message);
  }

  /** Applies the event of this tab's search now, holds one that may be its while the start is answered. */
  #take(id: string, apply: () => void): void {
    if (id === this.searchId()) apply();
    else this.#early.hold(id, apply);
  }

  async stop(): Promise<void> {
    const searchId = this.searchId();
    if (!this.running() || searchId === null) return;
    try {
      await call('search_stop', { searchId });
    } catch {
      // The search ends by its own event either way.
    }
  }

  reset(): void {
    void this.stop();
    this.#waiting?.cancel();
    this.#waiting = null;
    this.searchId.set(null);
    this.hits.set([]);
    this.error.set(null);
    this.doneReason.set(null);
    this.running.set(false);
    this.scope.set(null);
    this.launched.set(null);
  }

  /** The line under the results, with its tone; none while an error shows. */
  readonly footer = computed<{ text: string; tone: 'pending' | 'success' | 'warning' | 'muted' } | null>(() => {
    if (this.error() !== null) return null;
    const n = this.total();
    if (this.running()) return { text: this.#i18n.t('tools.search.footerRunning', { n }), tone: 'pending' };
    switch (this.doneReason()) {
      case 'complete':
        return { text: this.#i18n.t('tools.search.footerComplete', { n }), tone: 'success' };
      case 'cap':
        return { text: this.#i18n.t('tools.search.footerCap', { n }), tone: 'warning' };
      case 'timeout':
        return { text: this.#i18n.t('tools.search.footerTimeout', { n }), tone: 'warning' };
      case 'cancelled':
        return { text: this.#i18n.t('tools.search.footerCancelled', { n }), tone: 'muted' };
      default:
        return null;
    }
  });

  async #confirmProd(): Promise<boolean> {
    const host = this.#remote.host();
    const typed = await this.#dialogs.prompt({
      title: this.#i18n.t('tools.search.prodTitle'),
      message: this.#i18n.t('tools.search.prodMessage', { host }),
      placeholder: host,
      confirmLabel: this.#i18n.t('tools.search.prodConfirm'),
      danger: true,
    });
    return typed !== null && typed.trim() === host;
  }
}

// The tab session's open files in the preview: each read from the server once opened, text edited here and saved
// back byte for byte (bytes that were not UTF-8 travel as U+E000 + byte both ways), images shown, other files noted.
import { Injectable, InjectionToken, computed, inject, signal } from '@angular/core';
import { childPath } from '../../core/child-path';
import type { SaveNotice } from '../../core/commands';
import { DialogService } from '../../core/dialogs/dialog-service';
import type { TextParams } from '../../core/i18n/dictionary';
import { I18nService } from '../../core/i18n/i18n.service';
import { ActivityJournal } from '../../core/journal/activity-journal';
import { ToastCenter } from '../../core/toasts/toast-center';
import type { CompareTarget, PreviewOpener } from '../../sessions/preview-opener';
import { RemoteSession } from '../../sessions/remote-session';
import { showSaveNotice } from '../../sessions/save-notice';
import type { GitStatus } from '../../core/git-records';
import { GitWatcher } from '../git/git-watcher';
import { SettingsStore } from '../../core/settings/settings-store';
import type { ChunkedColouring } from './colour-chunks';
import type { Tokenize } from './colouring';
import type { FindResult } from './find-in-text';
import type { MarkdownRender } from './markdown';
import {
  IMAGE_READ_BYTES,
  TEXT_READ_BYTES,
  imageTypeFor,
  readTextDocument,
  textForDisk,
  writtenBytes,
  type Eol,
} from './preview-text';
import { addToolsTexts } from '../tools-texts';

export type DocKind = 'loading' | 'text' | 'image' | 'binary' | 'error';

export interface PreviewDoc {
  readonly id: number;
  readonly seq: number;
  readonly path: string;
  readonly name: string;
  readonly kind: DocKind;
  readonly content: string;
  readonly original: string;
  readonly imageSrc: string;
  readonly readonly: boolean;
  readonly truncated: boolean;
  readonly error: string | null;
  readonly size: number;
  readonly mtime: number;
  /** Permission bits from the explorer's listing of the file's folder; null when it was not listed there. */
  readonly mode: number | null;
  readonly eol: Eol;
  readonly foreignBytes: boolean;
  readonly saving: boolean;
  /** The highlighting language; cleared for good when colouring this text proved too slow. */
  readonly language: string | null;
  /** The content's colouring, drawn line by line where the panel shows it; null when plain. */
  readonly colouring: ChunkedColouring | null;
  readonly isMarkdown: boolean;
  readonly markdownView: boolean;
}

/** The clock that times colouring (milliseconds); tests give their own. */
export const PREVIEW_CLOCK = new InjectionToken<() => number>('preview clock', {
  providedIn: 'root',
  factory: () => () => performance.now(),
});

type Tools = typeof import('./preview-tools');
let toolsLoading: Promise<Tools> | null = null;

/** The documents' tools, loaded once with the first text; a failed load is tried again next time. */
function loadTools(): Promise<Tools> {
  toolsLoading ??= import('./preview-tools').catch((error: unknown) => {
    toolsLoading = null;
    throw error;
  });
  return toolsLoading;
}

/** The find query reaches the matcher once it has not changed for this long. */
const FIND_SETTLE_MS = 120;

// Shared by every tab: the strip orders documents of all sessions by opening.
let lastId = 0;
let lastSeq = 0;

/** Where a search hit opens a file: its line, and the query that found it (with the options it was launched with). */
export interface LineTarget {
  readonly line: number;
  readonly query?: string;
  readonly regex?: boolean;
  readonly caseSensitive?: boolean;
}

/** The range the editor selects and the line it scrolls to, once per stamp. */
/** A document to compare, once it shows, with another tab's file. */
interface TwinAsk {
  path: string;
  other: CompareTarget;
}

export interface JumpLine {
  readonly docId: number;
  readonly line: number;
  readonly start: number;
  readonly end: number;
  readonly stamp: number;
}

let lastStamp = 0;

/** Start offsets of every line of the text (line feeds only). */
function lineStarts(content: string): number[] {
  const starts = [0];
  for (let at = content.indexOf('\n'); at !== -1; at = content.indexOf('\n', at + 1)) starts.push(at + 1);
  return starts;
}

/** The first non-empty match of the query at or after the offset, or null (none, or not a valid expression). */
function firstMatchFrom(content: string, from: number, target: LineTarget): { start: number; end: number } | null {
  const query = target.query ?? '';
  if (query === '') return null;
  if (target.regex) {
    let expression: RegExp;
    try {
      expression = new RegExp(query, target.caseSensitive ? 'g' : 'gi');
    } catch {
      return null;
    }
    expression.lastIndex = from;
    for (let found = expression.exec(content); found !== null; found = expression.exec(content)) {
      if (found[0] !== '') return { start: found.index, end: found.index + found[0].length };
      expression.lastIndex = found.index + 1;
    }
    return null;
  }
  const haystack = target.caseSensitive ? content : content.toLowerCase();
  const needle = target.caseSensitive ? query : query.toLowerCase();
  const at = haystack.indexOf(needle, from);
  return at === -1 ? null : { start: at, end: at + needle.length };
}

/**
 * What opening the text at a line selects: the first match of the query on or after that line, else the whole
 * line. A line past the end (a file cut at the read limit) stands for the last one.
 */
export function lineTarget(content: string, target: LineTarget): { line: number; start: number; end: number } {
  const starts = lineStarts(content);
  const index = Math.min(Math.max(Math.floor(target.line), 1), starts.length) - 1;
  const match = firstMatchFrom(content, starts[index], target);
  if (match !== null) {
    let line = index;
    while (line + 1 < starts.length && starts[line + 1] <= match.start) line++;
    return { line: line + 1, ...match };
  }
  const end = index + 1 < starts.length ? starts[index + 1] - 1 : content.length;
  return { line: index + 1, start: starts[index], end };
}

/** A text document whose content differs from what was last read or saved. */
export function isModified(doc: PreviewDoc): boolean {
  return doc.kind === 'text' && doc.content !== doc.original;
}

@Injectable()
export class PreviewDocs implements PreviewOpener {
  readonly #texts = addToolsTexts();
  readonly #remote = inject(RemoteSession);
  readonly #journal = inject(ActivityJournal);
  readonly #toasts = inject(ToastCenter);
  readonly #dialogs = inject(DialogService);
  readonly #i18n = inject(I18nService);
  readonly #docs = signal<readonly PreviewDoc[]>([]);
  readonly #activeId = signal<number | null>(null);
  readonly #openedAt = signal(0);
  readonly #git = inject(GitWatcher, { optional: true });
  readonly #headAsk = signal<string | null>(null);
  readonly #twinAsk = signal<TwinAsk | null>(null);
  readonly #jumpLine = signal<JumpLine | null>(null);
  readonly #clock = inject(PREVIEW_CLOCK);
  readonly #settings = inject(SettingsStore);
  /** Set once the highlighter has loaded: edits are then coloured as they come. */
  #highlight: Tokenize | null = null;
  readonly #tools = signal<Tools | null>(null);
  readonly #markdown = signal<MarkdownRender | null>(null);
  /** Counts openings and switches: an opening at a line applies only if none came after it. */
  #openings = 0;
  readonly #findOpen = signal(false);
  readonly #findQuery = signal('');
  readonly #findNeedle = signal('');
  readonly #findRegex = signal(false);
  readonly #findCase = signal(false);
  readonly #findIndex = signal(0);
  #findSettle: ReturnType<typeof setTimeout> | null = null;

  readonly sessionId = this.#remote.sessionId;
  readonly docs = this.#docs.asReadonly();
  readonly activeId = this.#activeId.asReadonly();
  /** When a document was last opened or activated here: the preview follows the latest session. */
  readonly openedAt = this.#openedAt.asReadonly();
  /** The last opening at a line, for the panel to select and scroll to; reset by any other opening or switch. */
  readonly jumpLine = this.#jumpLine.asReadonly();
  readonly active = computed(() => this.#docs().find((doc) => doc.id === this.#activeId()) ?? null);
  readonly open = computed(() => this.#docs().length > 0);
  readonly dirty = computed(() => {
    const doc = this.active();
    return doc !== null && isModified(doc) && !doc.readonly;
  });
  readonly canSave = computed(() => {
    const doc = this.active();
    return doc !== null && this.dirty() && !doc.saving;
  });

  /** The active Markdown text rendered, when its rendered view is chosen and the renderer is here. */
  readonly renderedMarkdown = computed(() => {
    const doc = this.active();
    const render = this.#markdown();
    const limit = this.#tools()?.MARKDOWN_MAX_CHARS ?? 0;
    if (!doc || doc.kind !== 'text' || !doc.isMarkdown || !doc.markdownView || render === null) return null;
    return doc.content.length > limit ? null : render(doc.content);
  });

  /** Rendered view or source of a Markdown text; the source view closes nothing, the rendered one the find. */
  setMarkdownView(rendered: boolean): void {
    const doc = this.active();
    if (!doc?.isMarkdown) return;
    this.#patch(doc.id, { markdownView: rendered });
    if (rendered) this.#findOpen.set(false);
  }

  readonly findOpen = this.#findOpen.asReadonly();
  readonly findQuery = this.#findQuery.asReadonly();
  /** The query the matcher uses: the field's once it has not changed for a moment. */
  readonly findNeedle = this.#findNeedle.asReadonly();
  readonly findRegex = this.#findRegex.asReadonly();
  readonly findCase = this.#findCase.asReadonly();
  readonly #found = computed<FindResult>(() => {
    const doc = this.active();
    const tools = this.#tools();
    if (!this.#findOpen() || doc?.kind !== 'text' || !tools) return { matches: [], capped: false, invalid: false };
    return tools.findInText(doc.content, this.#findNeedle(), this.#findRegex(), this.#findCase());
  });
  readonly findMatches = computed(() => this.#found().matches);
  readonly findCapped = computed(() => this.#found().capped);
  readonly findInvalid = computed(() => this.#found().invalid);
  /** The current match, kept below the number of matches. */
  readonly findIndex = computed(() => Math.max(0, Math.min(this.#findIndex(), this.findMatches().length - 1)));
  readonly currentMatch = computed(() => this.findMatches()[this.findIndex()] ?? null);
  /** The escaped text with every match marked, for the layer under the editor; null without matches. */
  readonly findLayer = computed(() => {
    const matches = this.findMatches();
    const doc = this.active();
    const tools = this.#tools();
    return matches.length === 0 || doc === null || !tools
      ? null
      : tools.findLayerHtml(doc.content, matches, this.findIndex());
  });

  /** Opens the find bar, on a text document only. */
  openFind(): void {
    if (this.active()?.kind === 'text') this.#findOpen.set(true);
  }

  closeFind(): void {
    this.#findOpen.set(false);
  }

  /** The field's query; the matcher takes it once it settles. */
  setFindQuery(query: string): void {
    this.#findQuery.set(query);
    if (this.#findSettle !== null) clearTimeout(this.#findSettle);
    this.#findSettle = setTimeout(() => {
      this.#findSettle = null;
      this.#findNeedle.set(this.#findQuery());
      this.#findIndex.set(0);
    }, FIND_SETTLE_MS);
  }

  setFindRegex(regex: boolean): void {
    this.#findRegex.set(regex);
    this.#findIndex.set(0);
  }

  setFindCase(caseSensitive: boolean): void {
    this.#findCase.set(caseSensitive);
    this.#findIndex.set(0);
  }

  findNext(): void {
    this.#step(1);
  }

  findPrev(): void {
    this.#step(-1);
  }

  #step(by: number): void {
    const count = this.findMatches().length;
    if (count > 0) this.#findIndex.set((this.findIndex() + by + count) % count);
  }

  /** The query set at once, as a search hit opens the file: the find opened, the first match from the line current. */
  #findFrom(target: LineTarget): boolean {
    const query = target.query ?? '';
    if (query === '') return false;
    if (this.#findSettle !== null) clearTimeout(this.#findSettle);
    this.#findSettle = null;
    this.#findQuery.set(query);
    this.#findNeedle.set(query);
    this.#findRegex.set(target.regex === true);
    this.#findCase.set(target.caseSensitive === true);
    this.#findOpen.set(true);
    const index = this.findMatches().findIndex((match) => match.line >= target.line);
    this.#findIndex.set(Math.max(index, 0));
    return index !== -1;
  }

  /** The path whose comparison with its committed version was asked, until the panel takes it. */
  readonly headAsk = this.#headAsk.asReadonly();

  /** Asks the panel to compare the file with HEAD once it shows it. */
  askHeadDiff(path: string): void {
    this.#headAsk.set(path);
  }

  takeHeadAsk(path: string): boolean {
    if (this.#headAsk() !== path) return false;
    this.#headAsk.set(null);
    return true;
  }

  /** The comparison with another tab's file that was asked, until the panel takes it. */
  readonly twinAsk = this.#twinAsk.asReadonly();

  compareWith(path: string, name: string, other: CompareTarget): void {
    this.#twinAsk.set({ path, other });
    this.openFile(path, name);
  }

  /** The other file to compare the document at `path` with, once; null when none was asked for it. */
  takeTwinAsk(path: string): CompareTarget | null {
    const asked = this.#twinAsk();
    if (asked?.path !== path) return null;
    this.#twinAsk.set(null);
    return asked.other;
  }

  /** The repository that holds the file, when the server has git and the watcher knows one. */
  headRepo(path: string): GitStatus | null {
    return this.#git?.repoFor(path) ?? null;
  }

  /** The file's committed text; null outside a repository or when it has none. */
  async headText(path: string): Promise<string | null> {
    const repo = this.headRepo(path);
    if (!repo || !this.#git) return null;
    const root = repo.root.replace(/\/$/, '');
    return this.#git.headContent(path.slice(root.length + 1), repo.root);
  }

  openFile(path: string, name: string): void {
    void this.#show(path, name);
  }

  /** Opens the file and, once its text is read, selects the first match of the query from the line, else the line. */
  async openFileAt(path: string, name: string, target: LineTarget): Promise<void> {
    const loaded = this.#show(path, name);
    const opening = this.#openings;
    await loaded;
    const doc = this.active();
    // Another opening or switch meanwhile has the last word.
    if (doc === null || doc.kind !== 'text' || opening !== this.#openings) return;
    this.#findFrom(target);
    this.#jumpLine.set({ docId: doc.id, ...lineTarget(doc.content, target), stamp: ++lastStamp });
  }

  /** Activates or appends the document; resolves once its read, if any, is over. */
  #show(path: string, name: string): Promise<void> {
    this.#openedAt.set(Date.now());
    this.#leaveJump();
    const known = this.#docs().find((doc) => doc.path === path);
    const mode = this.#listedMode(path);
    if (known) {
      // A listing seen since the first opening knows the bits better.
      if (mode !== null) this.#patch(known.id, { mode });
      this.#activeId.set(known.id);
      // An unmodified text is read again: the server's copy may have changed since.
      return known.kind === 'text' && !isModified(known) ? this.#load(known.id) : Promise.resolve();
    }
    const doc: PreviewDoc = {
      id: ++lastId,
      seq: ++lastSeq,
      path,
      name,
      kind: 'loading',
      content: '',
      original: '',
      imageSrc: '',
      readonly: false,
      truncated: false,
      error: null,
      size: 0,
      mtime: 0,
      mode,
      eol: '\n',
      foreignBytes: false,
      saving: false,
      // Told by the name once the tools are here, at the first read.
      language: null,
      colouring: null,
      isMarkdown: false,
      markdownView: false,
    };
    this.#docs.update((docs) => [...docs, doc]);
    this.#activeId.set(doc.id);
    return this.#load(doc.id);
  }

  /** The permission bits the explorer lists for that path in its current folder; the stat commands carry none. */
  #listedMode(path: string): number | null {
    const folder = this.#remote.currentPath();
    return this.#remote.entries().find((entry) => childPath(folder, entry.name) === path)?.mode ?? null;
  }

  activate(id: number): void {
    if (!this.#docs().some((doc) => doc.id === id)) return;
    this.#openedAt.set(Date.now());
    if (id !== this.#activeId()) this.#leaveJump();
    this.#activeId.set(id);
  }

  setContent(content: string): void {
    const doc = this.active();
    if (doc?.kind !== 'text' || doc.readonly) return;
    this.#patch(doc.id, { content, ...this.#coloured(content, doc.language, doc.colouring) });
  }

  /** The colouring of a text in that language; a too slow one clears the language. */
  #coloured(
    content: string,
    language: string | null,
    previous: ChunkedColouring | null,
  ): Pick<PreviewDoc, 'colouring' | 'language'> {
    const colour = this.#tools()?.colour;
    if (!colour) return { colouring: null, language };
    const { colouring, drop } = colour(content, language, this.#highlight, this.#clock, previous);
    return { colouring, language: drop ? null : language };
  }

  /** Loads the highlighter when the language asks for one; without it the text stays plain. */
  async #highlighter(language: string | null): Promise<void> {
    if (language === null || this.#highlight !== null) return;
    try {
      this.#highlight = (await this.#tools()?.loadHighlighter()) ?? null;
    } catch (error) {
      console.warn('coloration indisponible', error);
    }
  }

  /** Closes a document; a modified one asks first. */
  async closeDoc(id: number): Promise<boolean> {
    const doc = this.#docs().find((candidate) => candidate.id === id);
    if (!doc) return false;
    if (isModified(doc) && !doc.readonly) {
      const confirmed = await this.#dialogs.confirm({
        title: this.#t('closeTitle', { name: doc.name }),
        message: this.#t('closeMessage'),
        confirmLabel: this.#t('closeButton'),
        danger: true,
      });
      if (!confirmed) return false;
    }
    const left = this.#docs().filter((candidate) => candidate.id !== id);
    this.#docs.set(left);
    if (this.#activeId() === id) {
      this.#activeId.set(left.at(-1)?.id ?? null);
      this.#leaveJump();
    }
    return true;
  }

  async save(): Promise<boolean> {
    const doc = this.active();
    if (!doc || !this.canSave()) return false;
    if (this.#remote.protection() === 'confirm') {
      const host = this.#remote.host();
      const typed = await this.#dialogs.prompt({
        title: this.#t('confirmTitle', { name: doc.name }),
        message: this.#t('confirmMessage', { host }),
        placeholder: host,
        confirmLabel: this.#t('saveButton'),
        danger: true,
      });
      if (typed?.trim() !== host) return false;
    }
    this.#patch(doc.id, { saving: true, error: null });
    const content = await this.#formatted(doc);
    const text = textForDisk(content, doc.eol);
    let notice: SaveNotice | null = null;
    try {
      notice = await this.#remote.withConnection((connectionId) =>
        this.#remote.fs().writeText(connectionId, doc.path, text),
      );
    } catch (error) {
      this.#patch(doc.id, { saving: false, error: this.#i18n.errorText(error) });
      return false;
    }
    this.#patch(doc.id, {
      saving: false,
      original: content,
      size: writtenBytes(text),
      mtime: Math.floor(Date.now() / 1000),
    });
    this.#journal.log('edit', 'remote', doc.path, this.#t('journalSaved'), true, this.sessionId);
    this.#toasts.success(this.#t('saved'), { detail: doc.name });
    showSaveNotice(this.#toasts, this.#i18n, notice, doc.path);
    await this.#remote.refreshIfCurrent(doc.path)?.catch(() => false);
    return true;
  }

  /**
   * The content to save: formatted when format on save is on, the file has a formatter and no foreign bytes (they
   * would not come back byte for byte). A different result replaces the content; a failure saves as typed.
   */
  async #formatted(doc: PreviewDoc): Promise<string> {
    const tools = this.#tools();
    const parser = tools?.formatterFor(doc.name) ?? null;
    if (!tools || !this.#settings.formatOnSave() || parser === null || doc.foreignBytes) return doc.content;
    try {
      const formatted = await tools.formatText(doc.content, parser);
      if (formatted !== doc.content) {
        this.#patch(doc.id, { content: formatted, ...this.#coloured(formatted, doc.language, doc.colouring) });
      }
      return formatted;
    } catch {
      this.#toasts.info(this.#t('formatSkipped'), { detail: this.#t('formatSkippedDetail') });
      return doc.content;
    }
  }

  async #load(id: number): Promise<void> {
    const doc = this.#docs().find((candidate) => candidate.id === id);
    if (!doc) return;
    const mime = imageTypeFor(doc.name);
    // Where the connection cannot read bytes as base64 (FTP), an image is read as text, and usually shows as binary.
    if (mime !== null && this.#remote.can.images) {
      // Stat first: a larger image would show cut.
      const stat = await this.#remote.stat(doc.path);
      if (!stat?.exists || (stat.size ?? 0) > IMAGE_READ_BYTES) {
        this.#patch(id, { kind: 'error', error: this.#t('previewFailed') });
        return;
      }
      try {
        const data = await this.#remote.withConnection((connectionId) =>
          this.#remote.fs().readBase64(connectionId, doc.path, IMAGE_READ_BYTES),
        );
        this.#patch(id, {
          kind: 'image',
          imageSrc: `data:${mime};base64,${data}`,
          size: stat.size ?? 0,
          mtime: stat.mtime ?? 0,
          error: null,
        });
      } catch {
        this.#patch(id, { kind: 'error', error: this.#t('previewFailed') });
      }
      return;
    }
    const stat = await this.#remote.stat(doc.path);
    let text: string;
    try {
      text = await this.#remote.withConnection((connectionId) =>
        this.#remote.fs().readText(connectionId, doc.path, TEXT_READ_BYTES),
      );
    } catch (error) {
      // The back end's reason goes with it: a FIFO or a device is refused, and the user should learn why.
      this.#patch(id, { kind: 'error', error: `${this.#t('readFailed')} ${this.#i18n.errorText(error)}` });
      return;
    }
    const read = readTextDocument(text, stat?.size ?? text.length);
    const size = stat?.size ?? text.length;
    const mtime = stat?.mtime ?? 0;
    if (read.kind === 'binary') {
      this.#patch(id, { kind: 'binary', size, mtime, error: null });
      return;
    }
    const kinds = await this.#kinds(doc);
    await this.#highlighter(kinds.language);
    if (kinds.isMarkdown && this.#markdown() === null) {
      try {
        this.#markdown.set((await this.#tools()?.loadMarkdown()) ?? null);
      } catch (error) {
        console.warn('rendu Markdown indisponible', error);
      }
    }
    this.#patch(id, {
      kind: 'text',
      content: read.content,
      original: read.content,
      ...kinds,
      ...this.#coloured(read.content, kinds.language, doc.colouring),
      eol: read.eol,
      foreignBytes: read.foreignBytes,
      truncated: read.truncated,
      readonly: read.truncated || this.#remote.protection() === 'readonly',
      size,
      mtime,
      error: null,
    });
  }

  /** The tools, and what the name tells at the first read; a text read again keeps what it had. */
  async #kinds(doc: PreviewDoc): Promise<Pick<PreviewDoc, 'language' | 'isMarkdown' | 'markdownView'>> {
    try {
      this.#tools.set(await loadTools());
    } catch (error) {
      console.warn('outils de l’aperçu indisponibles', error);
    }
    const known = { language: doc.language, isMarkdown: doc.isMarkdown, markdownView: doc.markdownView };
    const tools = this.#tools();
    if (doc.kind !== 'loading' || !tools) return known;
    const language = tools.languageFor(doc.name);
    return { language, isMarkdown: language === 'markdown', markdownView: language === 'markdown' };
  }

  /** Any other opening or switch forgets the line asked for, and closes the find at its first match. */
  #leaveJump(): void {
    this.#openings++;
    this.#jumpLine.set(null);
    this.#findOpen.set(false);
    this.#findIndex.set(0);
  }

  #patch(id: number, change: Partial<PreviewDoc>): void {
    this.#docs.update((docs) => docs.map((doc) => (doc.id === id ? { ...doc, ...change } : doc)));
  }

  #t(key: string, params?: TextParams): string {
    return this.#i18n.t(`tools.preview.${key}`, params);
  }
}

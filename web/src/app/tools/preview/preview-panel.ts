// The preview panel: a strip with the open documents of every tab, the active one's facts and tools, and its
// content by kind (an editor for text, the picture, or a notice). It shows the tab that last opened a document.
import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  afterRenderEffect,
  computed,
  effect,
  inject,
  signal,
  untracked,
  viewChild,
} from '@angular/core';
import { DIFF_READ_LIMIT, lineDiff } from '../../core/diff/line-diff';
import { diffCounts, sideBySide, type SideBySideRow } from '../../core/diff/side-by-side';
import { Icon } from '../../core/controls/icon';
import { OverflowTools } from '../../core/controls/overflow-tools';
import type { TextParams } from '../../core/i18n/dictionary';
import { formatSize } from '../../core/i18n/formats';
import { I18nService } from '../../core/i18n/i18n.service';
import { permissionLetters, permissionText } from '../../core/permission-text';
import { shownName } from '../../core/shown-name';
import { ComparePick, type PickedFile } from '../../sessions/compare-pick';
import { FILE_HANDOFF } from '../../sessions/file-handoff';
import { RemoteEditTracker } from '../edit/remote-edit-tracker';
import { TabSessions } from '../../sessions/tab-sessions';
import type { ChunkedColouring } from './colour-chunks';
import { fileAge } from './file-age';
import { entryIcon } from './file-kinds';
import { type ImageZoom, zoomIn, zoomOut, zoomPercent } from './image-zoom';
import { MarkdownView } from './markdown-view';
import { PreviewDocs, isModified, type PreviewDoc } from './preview-docs';
import { addToolsTexts } from '../tools-texts';

/** The tab whose documents the panel shows: the latest to open one, else the focused tab. */
export function previewOwner(all: readonly (PreviewDocs | null)[], focused: PreviewDocs | null): PreviewDocs | null {
  let owner: PreviewDocs | null = null;
  for (const docs of all) {
    if (docs?.open() && (owner === null || docs.openedAt() > owner.openedAt())) owner = docs;
  }
  return owner ?? focused;
}

/** The scroll that puts the line a third of the way down the view, lines being of even height. */
export function scrollForLine(line: number, lines: number, scrollHeight: number, viewHeight: number): number {
  return Math.max(0, ((line - 1) * scrollHeight) / Math.max(lines, 1) - viewHeight / 3);
}

/** A comparison of the active text (left) with another file (right). */
export interface Comparison {
  readonly label: string;
  readonly otherPath: string;
  readonly rows: readonly SideBySideRow[];
  readonly added: number;
  readonly removed: number;
  /** The other file could not be read. */
  readonly missing: boolean;
  readonly identical: boolean;
}

/** Compares the two texts; `other` null when it could not be read. Over the diff's line limit: no rows, no counts. */
export function compareTexts(content: string, other: string | null, label: string, otherPath: string): Comparison {
  const base = { label, otherPath, rows: [], added: 0, removed: 0, missing: false, identical: false };
  if (other === null) return { ...base, missing: true };
  const lines = lineDiff(content, other.replaceAll('\r\n', '\n'));
  if (lines === null) return base;
  const { added, removed } = diffCounts(lines);
  return { ...base, rows: sideBySide(lines), added, removed, identical: added === 0 && removed === 0 };
}

/** How close to the editor's edges the current match may come before it is scrolled into view (pixels). */
const FIND_MARGIN_TOP = 16;
const FIND_MARGIN_BOTTOM = 40;
const FIND_MARGIN_RIGHT = 80;
/** How often the header's age is worked out again. */
const AGE_TICK_MS = 30_000;
/** Lines coloured above and below the view, so that a short scroll needs no drawing. */
const COLOUR_MARGIN_LINES = 80;
/** The editor's line height when the style gives none (12 px type, 1.5 line height). */
const DEFAULT_LINE_HEIGHT = 18;

interface StripTab {
  readonly docs: PreviewDocs;
  readonly doc: PreviewDoc;
}

@Component({
  selector: 'app-preview-panel',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon, MarkdownView, OverflowTools],
  host: { '(keydown)': 'onPanelKeydown($event)' },
  template: `
    @if (strip().length > 0) {
      <div class="strip" role="tablist">
        @for (tab of strip(); track tab.doc.id) {
          <div
            class="tab"
            role="tab"
            data-testid="preview-tab"
            [attr.data-path]="tab.doc.path"
            [class.active]="tab.doc.id === active()?.id"
            [attr.aria-selected]="tab.doc.id === active()?.id"
            [title]="shownName(tab.doc.path)"
            (click)="tab.docs.activate(tab.doc.id)"
          >
            <span class="tab-name">{{ shownName(tab.doc.name) }}</span>
            @if (modified(tab.doc)) {
              <span class="dot" [title]="t('modified')"></span>
            }
            <button
              type="button"
              class="tab-close"
              data-testid="preview-tab-close"
              [attr.aria-label]="t('closeNamed', { name: tab.doc.name })"
              (click)="$event.stopPropagation(); tab.docs.closeDoc(tab.doc.id)"
            >
              <app-icon name="x" [size]="11" />
            </button>
          </div>
        }
      </div>
    }
    @if (active(); as doc) {
      <div class="head" appOverflowTools>
        <app-icon [name]="icon(doc.name)" [size]="13" />
        <span class="path" data-testid="preview-path" [title]="shownName(doc.path)">{{ shownName(doc.path) }}</span>
        @if (doc.kind !== 'loading' && doc.kind !== 'error') {
          <span class="facts">{{ size(doc.size) }}</span>
          @if (doc.mtime > 0) {
            <span class="facts" data-testid="preview-age">{{ age(doc.mtime) }}</span>
          }
        }
        @if (doc.mode !== null) {
          <span class="facts" data-testid="preview-mode" [title]="modeTitle(doc.mode)">{{ modeText(doc.mode) }}</span>
        }
        @if (doc.kind === 'text' && doc.isMarkdown && !comparison()) {
          <button
            type="button"
            class="tool"
            data-overflow-tool
            data-testid="preview-markdown-switch"
            (click)="owner()!.setMarkdownView(!doc.markdownView)"
          >
            {{ doc.markdownView ? t('source') : t('rendered') }}
          </button>
        }
        @if (doc.kind === 'text' && !comparison() && !doc.markdownView) {
          <button type="button" class="tool" data-overflow-tool data-testid="preview-find-button" (click)="openFind()">
            {{ t('find') }}
          </button>
        }
        @if (doc.kind === 'text' && !comparison() && !picking()) {
          <button type="button" class="tool" data-overflow-tool data-testid="preview-compare" (click)="compare()">
            {{ t('compare') }}
          </button>
          @if (owner()?.headRepo(doc.path)) {
            <button type="button" class="tool" data-overflow-tool data-testid="preview-compare-head-button" (click)="compareHead()">
              {{ t('compareHead') }}
            </button>
          }
        }
        @if (doc.kind !== 'loading' && doc.kind !== 'error' && editor()) {
          <button type="button" class="tool" data-overflow-tool data-testid="preview-system-editor" (click)="editExternally(doc)">
            {{ t('systemEditor') }}
          </button>
        }
        @if (handoff() && doc.kind !== 'loading' && doc.kind !== 'error') {
          <button type="button" class="tool" data-overflow-tool data-testid="preview-download" (click)="download(doc)">
            {{ t('download') }}
          </button>
        }
        @if (handoff()) {
          <button type="button" class="tool" data-overflow-tool data-testid="preview-copy-path" (click)="copyPath(doc)">
            {{ t('copyPath') }}
          </button>
        }
        @if (doc.kind === 'text') {
          <button
            type="button"
            class="tool"
            data-overflow-tool
            data-testid="preview-save"
            [disabled]="!owner()!.canSave()"
            (click)="save()"
          >
            {{ doc.saving ? t('saving') : t('save') }}
          </button>
        }
        <button
          type="button"
          class="tool"
          data-testid="preview-close"
          [title]="t('closePreview')"
          [attr.aria-label]="t('closePreview')"
          (click)="owner()!.closeDoc(doc.id)"
        >
          <app-icon name="x" [size]="13" />
        </button>
      </div>
      @if (picking()) {
        <div class="bar" data-testid="preview-pick-bar">
          <span>{{ t('pickBar') }}</span>
          <button type="button" class="tool" data-testid="preview-pick-cancel" (click)="cancelPick()">
            {{ t('cancel') }}
          </button>
        </div>
      }
      @if (doc.error) {
        <p class="error" data-testid="preview-error">{{ doc.error }}</p>
      }
      @if (findShown()) {
        <div class="bar find" data-testid="preview-find">
          <input
            #findField
            class="find-field"
            data-testid="preview-find-field"
            spellcheck="false"
            autocomplete="off"
            [class.invalid]="owner()!.findInvalid()"
            [attr.aria-invalid]="owner()!.findInvalid()"
            [placeholder]="t('findPlaceholder')"
            [value]="owner()!.findQuery()"
            (input)="onFindInput($event)"
            (keydown)="onFindKeydown($event)"
          />
          <span class="find-count" data-testid="preview-find-count">{{ findCount() }}</span>
          <button
            type="button"
            class="tool"
            data-testid="preview-find-prev"
            [disabled]="owner()!.findMatches().length === 0"
            [title]="t('findPrev')"
            [attr.aria-label]="t('findPrev')"
            (click)="owner()!.findPrev()"
          >
            <app-icon name="chevron-up" [size]="13" />
          </button>
          <button
            type="button"
            class="tool"
            data-testid="preview-find-next"
            [disabled]="owner()!.findMatches().length === 0"
            [title]="t('findNext')"
            [attr.aria-label]="t('findNext')"
            (click)="owner()!.findNext()"
          >
            <app-icon name="chevron-down" [size]="13" />
          </button>
          <button
            type="button"
            class="tool toggle"
            data-testid="preview-find-regex"
            [class.on]="owner()!.findRegex()"
            [attr.aria-pressed]="owner()!.findRegex()"
            (click)="owner()!.setFindRegex(!owner()!.findRegex())"
          >{{ t('findRegex') }}</button>
          <button
            type="button"
            class="tool toggle"
            data-testid="preview-find-case"
            [class.on]="owner()!.findCase()"
            [attr.aria-pressed]="owner()!.findCase()"
            (click)="owner()!.setFindCase(!owner()!.findCase())"
          >{{ t('findCase') }}</button>
          <button
            type="button"
            class="tool"
            data-testid="preview-find-close"
            [title]="t('findClose')"
            [attr.aria-label]="t('findClose')"
            (click)="closeFind()"
          >
            <app-icon name="x" [size]="13" />
          </button>
        </div>
      }
      @if (comparison(); as diff) {
        <div class="bar" data-testid="preview-compare-head">
          <span class="counts" data-testid="preview-compare-counts">
            @if (diff.missing) {
              {{ t('missingHead', { where: diff.label }) }}
            } @else if (diff.identical) {
              {{ t('identicalHead') }}
            } @else if (diff.rows.length > 0) {
              <span class="added">+{{ diff.added }}</span> <span class="removed">−{{ diff.removed }}</span>
            }
          </span>
          <button type="button" class="tool" data-testid="preview-compare-again" (click)="compare()">
            {{ t('otherFile') }}
          </button>
          <button type="button" class="tool" data-testid="preview-compare-leave" (click)="leaveCompare()">
            {{ t('leave') }}
          </button>
        </div>
        @if (diff.missing) {
          <div class="note" data-testid="preview-compare-missing">
            <p>{{ t('missingBody', { path: shownName(diff.otherPath), where: diff.label }) }}</p>
            <button type="button" class="tool" data-testid="preview-compare-pick-again" (click)="compare()">
              {{ t('pickAgain') }}
            </button>
          </div>
        } @else if (diff.identical) {
          <p class="note" data-testid="preview-compare-identical">{{ t('identicalBody') }}</p>
        } @else {
          <div class="diff" data-testid="preview-diff">
            <div class="column-head">{{ leftLabel() }}</div>
            <div class="column-head">{{ rightLabel(diff, doc) }}</div>
            @for (row of diff.rows; track $index) {
              <div class="cell" [class.removed]="row.changed && row.left" data-side="left">
                <span class="num">{{ row.left?.num ?? '' }}</span>{{ row.left?.text ?? '' }}
              </div>
              <div class="cell" [class.added]="row.changed && row.right" data-side="right">
                <span class="num">{{ row.right?.num ?? '' }}</span>{{ row.right?.text ?? '' }}
              </div>
            }
          </div>
        }
      } @else {
      @switch (doc.kind) {
        @case ('loading') {
          <p class="note">{{ t('loading') }}</p>
        }
        @case ('text') {
          @if (doc.truncated) {
            <p class="warning" data-testid="preview-truncated">{{ t('truncated') }}</p>
          } @else if (doc.readonly && !doc.markdownView) {
            <p class="warning" data-testid="preview-readonly">{{ t('readonly') }}</p>
          }
          @if (doc.markdownView && owner()!.renderedMarkdown(); as html) {
            <app-markdown-view [html]="html" />
          } @else {
          <div class="code" data-testid="preview-code">
            <pre class="gutter" #gutter aria-hidden="true">{{ lineNumbers() }}</pre>
            <div class="layers">
              <pre class="layer marks" #findLayer data-testid="preview-find-layer" aria-hidden="true"></pre>
              <pre
                class="layer colour"
                #colourLayer
                data-testid="preview-colour"
                [attr.data-language]="doc.language"
                aria-hidden="true"
              ></pre>
              <textarea
                #editor
                class="editor"
                data-testid="preview-editor"
                spellcheck="false"
                autocomplete="off"
                autocapitalize="off"
                wrap="off"
                [class.coloured]="doc.colouring !== null"
                [readOnly]="doc.readonly"
                [value]="doc.content"
                (input)="onInput($event)"
                (compositionend)="onInput($event)"
                (keydown)="onKeydown($event)"
                (scroll)="syncScroll()"
              ></textarea>
            </div>
          </div>
          }
        }
        @case ('image') {
          <div class="bar zoom" data-testid="preview-zoom">
            <button
              type="button"
              class="tool"
              data-testid="preview-zoom-out"
              [title]="t('zoomOut')"
              [attr.aria-label]="t('zoomOut')"
              (click)="setZoom(zoomOut(imageZoom()))"
            >
              <app-icon name="minus" [size]="13" />
            </button>
            <button
              type="button"
              class="tool"
              data-testid="preview-zoom-label"
              [title]="t('zoomActual')"
              (click)="setZoom(1)"
            >{{ zoomLabel() }}</button>
            <button
              type="button"
              class="tool"
              data-testid="preview-zoom-in"
              [title]="t('zoomIn')"
              [attr.aria-label]="t('zoomIn')"
              (click)="setZoom(zoomIn(imageZoom()))"
            >
              <app-icon name="plus" [size]="13" />
            </button>
            <button type="button" class="tool" data-testid="preview-zoom-fit" (click)="setZoom('fit')">
              {{ t('zoomFit') }}
            </button>
            @if (imageDims(); as dims) {
              <span class="facts" data-testid="preview-image-size">{{ dims.width }} × {{ dims.height }}</span>
            }
          </div>
          <div class="image">
            <img
              data-testid="preview-image"
              [class.fit]="imageZoom() === 'fit'"
              [style.width.px]="imageWidth()"
              [src]="doc.imageSrc"
              [alt]="doc.name"
              (load)="onImageLoad($event)"
            />
          </div>
        }
        @case ('binary') {
          <p class="note">
            <span data-testid="preview-binary">{{ t('binary') }}</span>
            @if (handoff()) {
              <button type="button" class="tool" data-testid="preview-binary-download" (click)="download(doc)">
                {{ t('download') }}
              </button>
            }
          </p>
        }
      }
      }
    } @else {
      <div class="empty" data-testid="preview-empty">
        <p class="title">{{ t('none') }}</p>
        <p class="note">{{ t('noneHint') }}</p>
      </div>
    }
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      height: 100%;
      min-height: 0;
      font-size: 12px;
    }
    .strip {
      display: flex;
      flex: none;
      overflow-x: auto;
      border-bottom: 1px solid var(--border);
    }
    .tab {
      display: flex;
      align-items: center;
      gap: 4px;
      padding: 3px 6px;
      border-right: 1px solid var(--border);
      color: var(--text-muted);
      cursor: pointer;
      white-space: nowrap;
    }
    .tab.active {
      background: var(--surface-hover);
      color: var(--text);
    }
    .tab-close,
    .tool {
      display: inline-flex;
      align-items: center;
      padding: 2px 4px;
      border: 0;
      border-radius: var(--radius-sm);
      background: transparent;
      color: inherit;
      font: inherit;
      cursor: pointer;
    }
    .tool {
      border: 1px solid var(--border);
    }
    .tool:disabled {
      opacity: 0.5;
      cursor: default;
    }
    .dot {
      width: 6px;
      height: 6px;
      border-radius: 50%;
      background: var(--accent);
    }
    .head {
      display: flex;
      flex: none;
      align-items: center;
      gap: var(--space-xs);
      padding: var(--space-xs);
    }
    .path {
      flex: 1;
      min-width: 3em;
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
    .facts,
    .note {
      color: var(--text-faint);
    }
    .note p {
      margin: 0 0 var(--space-xs);
    }
    .head .facts {
      flex: none;
      white-space: nowrap;
    }
    .note,
    .error,
    .warning {
      margin: var(--space-xs) var(--space-sm);
    }
    .error {
      color: var(--danger);
    }
    .warning {
      color: var(--warning, var(--text-muted));
    }
    .code {
      display: flex;
      flex: 1;
      min-height: 0;
      overflow: hidden;
      border-top: 1px solid var(--border);
      font-family: var(--font-mono, monospace);
      font-size: 12px;
      line-height: 1.5;
    }
    .gutter,
    .layer,
    .editor {
      margin: 0;
      padding: var(--space-xs);
      font: inherit;
      line-height: inherit;
      white-space: pre;
      tab-size: 4;
    }
    .gutter {
      flex: none;
      align-self: flex-start;
      min-width: 3em;
      color: var(--text-faint);
      text-align: right;
      user-select: none;
    }
    .layers {
      position: relative;
      flex: 1;
      min-width: 0;
      overflow: hidden;
    }
    .layer {
      position: absolute;
      inset: 0 auto auto 0;
      min-width: 100%;
      color: var(--text);
      pointer-events: none;
    }
    .editor {
      position: absolute;
      inset: 0;
      width: 100%;
      height: 100%;
      box-sizing: border-box;
      border: 0;
      outline: none;
      background: transparent;
      color: var(--text);
      resize: none;
    }
    .layer.marks {
      color: transparent;
    }
    .marks ::ng-deep .occ {
      border-radius: 2px;
      background: color-mix(in srgb, var(--warning, #c98a1a) 35%, transparent);
      color: transparent;
    }
    .marks ::ng-deep .occ--now {
      background: color-mix(in srgb, var(--accent) 55%, transparent);
      outline: 1px solid var(--accent);
    }
    .find-field {
      flex: 1;
      min-width: 0;
      padding: 2px 4px;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: transparent;
      color: var(--text);
      font: inherit;
    }
    .find-field.invalid {
      border-color: var(--danger);
    }
    .find-count {
      color: var(--text-faint);
      white-space: nowrap;
    }
    .toggle {
      white-space: pre;
    }
    .toggle.on {
      background: var(--surface-hover);
      border-color: var(--accent);
    }
    .editor.coloured {
      color: transparent;
      caret-color: var(--text);
    }
    .colour ::ng-deep :is(.comment, .prolog, .doctype, .cdata) {
      color: var(--text-faint);
      font-style: italic;
    }
    .colour ::ng-deep :is(.keyword, .atrule, .important, .selector, .tag) {
      color: var(--accent);
    }
    .colour ::ng-deep :is(.string, .char, .attr-value, .inserted) {
      color: var(--success, #3fa66b);
    }
    .colour ::ng-deep :is(.number, .boolean, .constant, .symbol) {
      color: var(--warning, #c98a1a);
    }
    .colour ::ng-deep :is(.function, .class-name, .attr-name, .property) {
      color: var(--info, #4a8fd8);
    }
    .colour ::ng-deep :is(.deleted, .regex) {
      color: var(--danger);
    }
    .colour ::ng-deep :is(.punctuation, .operator) {
      color: var(--text-muted);
    }
    .image {
      flex: 1;
      min-height: 0;
      overflow: auto;
      padding: var(--space-sm);
    }
    .fit {
      max-width: 100%;
      max-height: 100%;
    }
    .bar {
      display: flex;
      flex: none;
      align-items: center;
      gap: var(--space-xs);
      padding: var(--space-xs);
      border-top: 1px solid var(--border);
    }
    .bar > span {
      flex: 1;
      min-width: 0;
    }
    .added {
      color: var(--success, var(--accent));
    }
    .removed {
      color: var(--danger);
    }
    .diff {
      display: grid;
      flex: 1;
      grid-template-columns: 1fr 1fr;
      grid-auto-rows: min-content;
      min-height: 0;
      overflow: auto;
      font-family: var(--font-mono, monospace);
      white-space: pre;
    }
    .column-head {
      position: sticky;
      top: 0;
      padding: 2px var(--space-xs);
      background: var(--surface);
      color: var(--text-muted);
      font-family: inherit;
    }
    .cell {
      padding: 0 var(--space-xs);
      overflow: hidden;
    }
    .cell.removed {
      background: var(--danger-bg);
    }
    .cell.added {
      background: color-mix(in srgb, var(--accent) 13%, transparent);
    }
    .num {
      display: inline-block;
      min-width: 3em;
      color: var(--text-faint);
    }
    .empty {
      margin: auto;
      text-align: center;
    }
    .title {
      margin: 0;
      color: var(--text-muted);
    }
  `,
})
export class PreviewPanel {
  readonly #texts = addToolsTexts();
  protected readonly shownName = shownName;
  readonly #tabs = inject(TabSessions);
  readonly #i18n = inject(I18nService);
  readonly #pick = inject(ComparePick);
  readonly #host = inject<ElementRef<HTMLElement>>(ElementRef);
  readonly #comparison = signal<Comparison | null>(null);
  readonly #picking = signal(false);
  private readonly editorField = viewChild<ElementRef<HTMLTextAreaElement>>('editor');
  private readonly colourLayer = viewChild<ElementRef<HTMLPreElement>>('colourLayer');
  private readonly gutter = viewChild<ElementRef<HTMLPreElement>>('gutter');
  private readonly findLayer = viewChild<ElementRef<HTMLPreElement>>('findLayer');
  private readonly findField = viewChild<ElementRef<HTMLInputElement>>('findField');
  /** The find bar was opened by the user: its field takes the focus once drawn. */
  #focusFind = false;
  #jumped = 0;

  readonly #all = computed(() => this.#tabs.sessions().map((session) => session.service(PreviewDocs)));
  protected readonly owner = computed(() =>
    previewOwner(this.#all(), this.#tabs.focused()?.service(PreviewDocs) ?? null),
  );
  protected readonly active = computed(() => this.owner()?.active() ?? null);
  /** Changes only with the document shown, not with its edits. */
  readonly #activeId = computed(() => this.active()?.id ?? null);
  protected readonly strip = computed<StripTab[]>(() =>
    this.#all()
      .flatMap((docs) => (docs ? docs.docs().map((doc) => ({ docs, doc })) : []))
      .sort((a, b) => a.doc.seq - b.doc.seq),
  );

  /** The owning tab's download and copy, the explorer's own. */
  protected readonly handoff = computed(() => {
    const session = this.#tabs.sessions().find((each) => each.id === this.owner()?.sessionId);
    return session?.service(FILE_HANDOFF) ?? null;
  });

  readonly #now = signal(Date.now());
  readonly #zoom = signal<ImageZoom>('fit');
  readonly #dims = signal<{ width: number; height: number } | null>(null);
  protected readonly imageZoom = this.#zoom.asReadonly();
  /** The picture's natural size once loaded. */
  protected readonly imageDims = this.#dims.asReadonly();
  protected readonly zoomIn = zoomIn;
  protected readonly zoomOut = zoomOut;
  protected readonly zoomLabel = computed(() => {
    const zoom = this.#zoom();
    return zoom === 'fit' ? this.t('zoomFitted') : this.t('zoomPercent', { n: zoomPercent(zoom) });
  });
  /** The drawn width at a factor, once the natural size is known; fitted, the panel's width decides. */
  protected readonly imageWidth = computed(() => {
    const zoom = this.#zoom();
    const dims = this.#dims();
    return zoom === 'fit' || dims === null ? null : Math.round(dims.width * zoom);
  });

  /** The owning tab's edit sessions, when its connection can edit in a program of this computer. */
  protected readonly editor = computed(() => {
    const session = this.#tabs.sessions().find((each) => each.id === this.owner()?.sessionId);
    const remote = session?.remote();
    if (!remote || !remote.can.externalEdit || remote.protection() === 'readonly') return null;
    return session?.service(RemoteEditTracker) ?? null;
  });

  protected readonly comparison = this.#comparison.asReadonly();
  /** This panel's pick is pending (another request would have settled it). */
  protected readonly picking = computed(() => this.#picking() && this.#pick.armed());

  readonly #lineCount = computed(() => {
    const doc = this.active();
    if (doc?.kind !== 'text') return 0;
    let lines = 1;
    for (let at = doc.content.indexOf('\n'); at !== -1; at = doc.content.indexOf('\n', at + 1)) lines++;
    return lines;
  });
  /** The gutter's numbers, 1 to the number of lines of the active text: drawn again only when that number changes. */
  protected readonly lineNumbers = computed(() =>
    Array.from({ length: this.#lineCount() }, (_, index) => index + 1).join('\n'),
  );
  /** What the colour layer holds: the lines from `from` to `to` of that colouring of that text. */
  #painted: {
    layer: HTMLPreElement;
    colouring: ChunkedColouring;
    content: string;
    from: number;
    to: number;
  } | null = null;

  /** The find bar shows on a text in source view, outside a comparison. */
  protected readonly findShown = computed(() => {
    const doc = this.active();
    return this.owner()?.findOpen() === true && doc?.kind === 'text' && !doc.markdownView && !this.comparison();
  });

  protected readonly findCount = computed(() => {
    const docs = this.owner();
    if (!docs) return '';
    if (docs.findInvalid()) return this.t('findInvalid');
    if (docs.findNeedle() === '') return '';
    const total = docs.findMatches().length;
    if (total === 0) return this.t('findNone');
    return this.t('findCount', { n: docs.findIndex() + 1, total }) + (docs.findCapped() ? '+' : '');
  });

  constructor() {
    // The header's age moves on while the file stays open.
    const ticker = setInterval(() => this.#now.set(Date.now()), AGE_TICK_MS);
    inject(DestroyRef).onDestroy(() => clearInterval(ticker));
    // The marks of the find, escaped text too, under the colouring; the current one is brought into view.
    afterRenderEffect(() => {
      const layer = this.findLayer()?.nativeElement;
      const html = this.findShown() ? (this.owner()?.findLayer() ?? null) : null;
      if (!layer) return;
      layer.innerHTML = html ?? '';
      untracked(() => this.syncScroll());
      const now = layer.querySelector<HTMLElement>('.occ--now');
      const editor = this.editorField()?.nativeElement;
      if (now && editor) this.#reveal(editor, now);
    });
    afterRenderEffect(() => {
      const field = this.findField()?.nativeElement;
      if (!field || !this.#focusFind) return;
      this.#focusFind = false;
      field.focus();
      field.select();
    });
    // The colouring is escaped text in token spans: the lines in view go in as they are, below the editor's text.
    // Typing has drawn them already (onInput); this catches loads, switches and new layers.
    afterRenderEffect(() => {
      this.active();
      this.colourLayer();
      untracked(() => this.syncScroll());
    });
    // A comparison with HEAD asked from the git views runs once the document is read.
    effect(() => {
      const docs = this.owner();
      const doc = this.active();
      const asked = docs?.headAsk();
      if (!docs || !doc || doc.kind !== 'text' || asked !== doc.path) return;
      untracked(() => {
        if (docs.takeHeadAsk(doc.path)) void this.compareHead();
      });
    });
    // So does a comparison with another tab's file, asked from Tornel, in the panel the user sees: the explorer's,
    // kept under Tornel's screen, leaves it.
    effect(() => {
      const docs = this.owner();
      const doc = this.active();
      const asked = docs?.twinAsk();
      if (!docs || !doc || doc.kind !== 'text' || asked?.path !== doc.path) return;
      if (this.#host.nativeElement.closest('[inert]') !== null) return;
      untracked(() => {
        const other = docs.takeTwinAsk(doc.path);
        if (other) void this.#compareWith({ ...other, name: other.path.slice(other.path.lastIndexOf('/') + 1) });
      });
    });
    // Another document ends the comparison and the pick, and shows its picture fitted.
    effect(() => {
      this.#activeId();
      untracked(() => {
        this.#comparison.set(null);
        if (this.#picking()) this.cancelPick();
        this.#zoom.set('fit');
        this.#dims.set(null);
      });
    });
    // An opening at a line selects its range once drawn, and brings it into view.
    afterRenderEffect(() => {
      const jump = this.owner()?.jumpLine() ?? null;
      const editor = this.editorField()?.nativeElement;
      if (!jump || !editor || jump.stamp === this.#jumped || jump.docId !== this.active()?.id) return;
      this.#jumped = jump.stamp;
      editor.focus();
      editor.setSelectionRange(jump.start, jump.end);
      const lines = editor.value.split('\n').length;
      editor.scrollTop = scrollForLine(jump.line, lines, editor.scrollHeight, editor.clientHeight);
      this.syncScroll();
    });
  }

  protected async compareHead(): Promise<void> {
    const docs = this.owner();
    const doc = this.active();
    if (!docs || doc?.kind !== 'text') return;
    const committed = await docs.headText(doc.path);
    if (this.active()?.id !== doc.id) return;
    this.#comparison.set(compareTexts(this.active()!.content, committed, 'HEAD', doc.path));
  }

  protected async compare(): Promise<void> {
    const doc = this.active();
    if (!doc) return;
    this.#picking.set(true);
    const choice = await this.#pick.request();
    this.#picking.set(false);
    if (!choice || this.active()?.id !== doc.id) return;
    await this.#compareWith(choice);
  }

  protected editExternally(doc: PreviewDoc): void {
    void this.editor()?.start(doc.path, doc.name);
  }

  protected download(doc: PreviewDoc): void {
    void this.handoff()?.download(doc.path, doc.name, doc.size);
  }

  protected copyPath(doc: PreviewDoc): void {
    void this.handoff()?.copyPath(doc.path);
  }

  protected readonly modeText = permissionText;

  protected modeTitle(mode: number): string {
    return this.t('modeTitle', { value: permissionLetters(mode) });
  }

  protected age(mtime: number): string {
    const age = fileAge(mtime, this.#now());
    return 'date' in age ? age.date : this.t(age.key, { n: age.n });
  }

  protected setZoom(zoom: ImageZoom): void {
    this.#zoom.set(zoom);
  }

  protected onImageLoad(event: Event): void {
    const image = event.target as HTMLImageElement;
    this.#dims.set({ width: image.naturalWidth, height: image.naturalHeight });
  }

  protected cancelPick(): void {
    this.#picking.set(false);
    this.#pick.settle(null);
  }

  protected leaveCompare(): void {
    this.#comparison.set(null);
  }

  protected leftLabel(): string {
    return this.owner()?.sessionId ? this.#sessionLabel(this.owner()!.sessionId) : '';
  }

  protected rightLabel(diff: Comparison, doc: PreviewDoc): string {
    if (diff.otherPath === doc.path) return diff.label;
    return `${diff.label} · ${diff.otherPath.slice(diff.otherPath.lastIndexOf('/') + 1)}`;
  }

  async #compareWith(choice: PickedFile): Promise<void> {
    const doc = this.active();
    if (!doc) return;
    const remote = this.#tabs.sessions().find((session) => session.id === choice.session)?.remote() ?? null;
    const other = (await remote?.readText(choice.path, DIFF_READ_LIMIT)) ?? null;
    if (this.active()?.id !== doc.id) return;
    const current = this.active()!;
    this.#comparison.set(compareTexts(current.content, other, this.#sessionLabel(choice.session), choice.path));
  }

  #sessionLabel(sessionId: string): string {
    const remote = this.#tabs.sessions().find((session) => session.id === sessionId)?.remote();
    return remote?.host() ?? '';
  }

  protected t(key: string, params?: TextParams): string {
    return this.#i18n.t(`tools.preview.${key}`, params);
  }

  protected icon(name: string): string {
    return entryIcon(name, false);
  }

  protected size(bytes: number): string {
    return formatSize(bytes);
  }

  protected modified(doc: PreviewDoc): boolean {
    return isModified(doc) && !doc.readonly;
  }

  protected openFind(): void {
    const docs = this.owner();
    if (!docs || this.active()?.kind !== 'text') return;
    this.#focusFind = true;
    docs.openFind();
    // Already open: the field takes the focus again.
    const field = this.findField()?.nativeElement;
    if (field) {
      this.#focusFind = false;
      field.focus();
      field.select();
    }
  }

  protected closeFind(): void {
    this.owner()?.closeFind();
    this.editorField()?.nativeElement.focus();
  }

  protected onFindInput(event: Event): void {
    this.owner()?.setFindQuery((event.target as HTMLInputElement).value);
  }

  protected onFindKeydown(event: KeyboardEvent): void {
    const docs = this.owner();
    if (!docs) return;
    if (event.key === 'Enter') {
      event.preventDefault();
      if (event.shiftKey) docs.findPrev();
      else docs.findNext();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      this.closeFind();
    }
  }

  /** mod+f anywhere in the panel opens the find bar rather than the explorer's filter. */
  protected onPanelKeydown(event: KeyboardEvent): void {
    if ((event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === 'f') {
      if (this.active()?.kind !== 'text' || this.active()?.markdownView) return;
      event.preventDefault();
      event.stopPropagation();
      this.openFind();
    }
  }

  /** Scrolls the editor so that a mark outside its view (less its margins) sits a third of the way in. */
  #reveal(editor: HTMLTextAreaElement, mark: HTMLElement): void {
    const top = mark.offsetTop;
    const left = mark.offsetLeft;
    const view = { top: editor.scrollTop, left: editor.scrollLeft, height: editor.clientHeight, width: editor.clientWidth };
    if (top < view.top + FIND_MARGIN_TOP || top + mark.offsetHeight > view.top + view.height - FIND_MARGIN_BOTTOM) {
      editor.scrollTop = Math.max(0, top - view.height / 3);
    }
    if (left < view.left || left + mark.offsetWidth > view.left + view.width - FIND_MARGIN_RIGHT) {
      editor.scrollLeft = Math.max(0, left - view.width / 3);
    }
    this.syncScroll();
  }

  /**
   * Draws the coloured lines in view, with a margin each side, once the view leaves what is drawn; the layer sits
   * where those lines are in the editor. The editor's geometry is read before the layer is written: a read after it
   * would lay the page out once more.
   */
  #paintColour(editor: HTMLTextAreaElement, layer: HTMLPreElement, left: number, top: number): void {
    const doc = this.active();
    const colouring = doc?.kind === 'text' ? doc.colouring : null;
    if (!doc || !colouring) {
      if (this.#painted !== null || layer.childNodes.length > 0) layer.textContent = '';
      this.#painted = null;
      layer.style.transform = `translate(${-left}px, ${-top}px)`;
      return;
    }
    const lineHeight = parseFloat(getComputedStyle(editor).lineHeight) || DEFAULT_LINE_HEIGHT;
    const first = Math.floor(top / lineHeight);
    const last = first + Math.ceil(editor.clientHeight / lineHeight) + 1;
    const painted = this.#painted;
    if (
      painted === null ||
      painted.layer !== layer ||
      painted.colouring !== colouring ||
      painted.content !== doc.content ||
      painted.from > first ||
      painted.to < last
    ) {
      const from = Math.max(0, first - COLOUR_MARGIN_LINES);
      const to = last + COLOUR_MARGIN_LINES;
      colouring.want(from, to);
      layer.innerHTML = colouring.lines(from, to).join('\n');
      this.#painted = { layer, colouring, content: doc.content, from, to };
    }
    layer.style.transform = `translate(${-left}px, ${this.#painted!.from * lineHeight - top}px)`;
  }

  /** The layers and the gutter follow the editor's scroll. */
  protected syncScroll(): void {
    const editor = this.editorField()?.nativeElement;
    if (!editor) return;
    const left = editor.scrollLeft;
    const top = editor.scrollTop;
    const layer = this.colourLayer()?.nativeElement;
    if (layer) this.#paintColour(editor, layer, left, top);
    const marks = this.findLayer()?.nativeElement;
    if (marks) marks.style.transform = `translate(${-left}px, ${-top}px)`;
    const gutter = this.gutter()?.nativeElement;
    if (gutter) gutter.style.transform = `translateY(${-top}px)`;
  }

  protected onInput(event: Event): void {
    if ((event as InputEvent).isComposing) return;
    this.owner()?.setContent((event.target as HTMLTextAreaElement).value);
    // The new colours go in with the key, in the frame that shows it, rather than one frame later after the
    // render; a colouring just dropped is left to the render, which plains the text in the same frame.
    if (this.active()?.colouring) this.syncScroll();
  }

  protected onKeydown(event: KeyboardEvent): void {
    if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 's') {
      event.preventDefault();
      event.stopPropagation();
      void this.save();
    }
  }

  protected async save(): Promise<void> {
    await this.owner()?.save();
  }
}

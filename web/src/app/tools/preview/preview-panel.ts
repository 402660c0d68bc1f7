// The preview panel: a strip with the open documents of every tab, the active one's facts and tools, and its
// content by kind (an editor for text, the picture, or a notice). It shows the tab that last opened a document.
import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { Icon } from '../../core/controls/icon';
import type { TextParams } from '../../core/i18n/dictionary';
import { formatSize } from '../../core/i18n/formats';
import { I18nService } from '../../core/i18n/i18n.service';
import { shownName } from '../../core/shown-name';
import { TabSessions } from '../../sessions/tab-sessions';
import { PreviewDocs, isModified, type PreviewDoc } from './preview-docs';

/** The tab whose documents the panel shows: the latest to open one, else the focused tab. */
export function previewOwner(all: readonly (PreviewDocs | null)[], focused: PreviewDocs | null): PreviewDocs | null {
  let owner: PreviewDocs | null = null;
  for (const docs of all) {
    if (docs?.open() && (owner === null || docs.openedAt() > owner.openedAt())) owner = docs;
  }
  return owner ?? focused;
}

interface StripTab {
  readonly docs: PreviewDocs;
  readonly doc: PreviewDoc;
}

@Component({
  selector: 'app-preview-panel',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon],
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
      <div class="head">
        <span class="path" data-testid="preview-path" [title]="shownName(doc.path)">{{ shownName(doc.path) }}</span>
        @if (doc.kind !== 'loading' && doc.kind !== 'error') {
          <span class="facts">{{ size(doc.size) }}</span>
        }
        @if (doc.kind === 'text') {
          <button
            type="button"
            class="tool"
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
      @if (doc.error) {
        <p class="error" data-testid="preview-error">{{ doc.error }}</p>
      }
      @switch (doc.kind) {
        @case ('loading') {
          <p class="note">{{ t('loading') }}</p>
        }
        @case ('text') {
          @if (doc.truncated) {
            <p class="warning" data-testid="preview-truncated">{{ t('truncated') }}</p>
          } @else if (doc.readonly) {
            <p class="warning" data-testid="preview-readonly">{{ t('readonly') }}</p>
          }
          <textarea
            class="editor"
            data-testid="preview-editor"
            spellcheck="false"
            autocomplete="off"
            autocapitalize="off"
            wrap="off"
            [readOnly]="doc.readonly"
            [value]="doc.content"
            (input)="onInput($event)"
            (compositionend)="onInput($event)"
            (keydown)="onKeydown($event)"
          ></textarea>
        }
        @case ('image') {
          <div class="image">
            <img data-testid="preview-image" [src]="doc.imageSrc" [alt]="doc.name" />
          </div>
        }
        @case ('binary') {
          <p class="note" data-testid="preview-binary">{{ t('binary') }}</p>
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
      min-width: 0;
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
    .facts,
    .note {
      color: var(--text-faint);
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
    .editor {
      flex: 1;
      min-height: 0;
      margin: 0;
      padding: var(--space-xs);
      border: 0;
      border-top: 1px solid var(--border);
      outline: none;
      background: transparent;
      color: var(--text);
      font-family: var(--font-mono, monospace);
      font-size: 12px;
      line-height: 1.5;
      white-space: pre;
      resize: none;
      tab-size: 4;
    }
    .image {
      flex: 1;
      min-height: 0;
      overflow: auto;
      padding: var(--space-sm);
    }
    .image img {
      max-width: 100%;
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
  protected readonly shownName = shownName;
  readonly #tabs = inject(TabSessions);
  readonly #i18n = inject(I18nService);

  readonly #all = computed(() => this.#tabs.sessions().map((session) => session.service(PreviewDocs)));
  protected readonly owner = computed(() =>
    previewOwner(this.#all(), this.#tabs.focused()?.service(PreviewDocs) ?? null),
  );
  protected readonly active = computed(() => this.owner()?.active() ?? null);
  protected readonly strip = computed<StripTab[]>(() =>
    this.#all()
      .flatMap((docs) => (docs ? docs.docs().map((doc) => ({ docs, doc })) : []))
      .sort((a, b) => a.doc.seq - b.doc.seq),
  );

  protected t(key: string, params?: TextParams): string {
    return this.#i18n.t(`tools.preview.${key}`, params);
  }

  protected size(bytes: number): string {
    return formatSize(bytes);
  }

  protected modified(doc: PreviewDoc): boolean {
    return isModified(doc) && !doc.readonly;
  }

  protected onInput(event: Event): void {
    if ((event as InputEvent).isComposing) return;
    this.owner()?.setContent((event.target as HTMLTextAreaElement).value);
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

// The window's one overwrite question: both versions' sizes and dates, a warning when the existing one is newer, a
// line comparison on demand, and the buttons that answer.
import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { Icon } from '../../core/controls/icon';
import { SegmentedControl, type SegmentOption } from '../../core/controls/segmented-control';
import { Button } from '../../core/forms/button';
import { Modal } from '../../core/forms/modal';
import { formatDateTime } from '../../core/i18n/formats';
import { I18nService } from '../../core/i18n/i18n.service';
import { shownName } from '../../core/shown-name';
import type { TextParams } from '../../core/i18n/dictionary';
import type { StatResult } from '../../sessions/directory-listing';
import { formatSize } from '../files/file-size';
import { emphasised, type TextPart } from './emphasis';
import { uploadSides } from './overwrite-sides';
import { OverwriteService, type DiffLine, type OverwriteAnswer, type OverwriteRequest } from './overwrite-service';
import { diffCounts, sideBySide, type DiffCounts, type SideBySideRow } from '../../core/diff/side-by-side';

type DiffMode = 'split' | 'unified';

type Comparison =
  | { readonly state: 'idle' }
  | { readonly state: 'loading' }
  | { readonly state: 'unavailable' }
  | {
      readonly state: 'ready';
      readonly lines: readonly DiffLine[];
      readonly rows: readonly SideBySideRow[];
      readonly counts: DiffCounts;
    };

/** What the dialog shows for one request; a view left from an earlier request counts as idle. */
interface ComparisonView {
  readonly request: OverwriteRequest | null;
  readonly comparison: Comparison;
  readonly mode: DiffMode;
}

const IDLE: ComparisonView = { request: null, comparison: { state: 'idle' }, mode: 'split' };

const SIGNS: Readonly<Record<DiffLine['type'], string>> = { ctx: ' ', del: '-', add: '+' };

@Component({
  selector: 'app-overwrite-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Modal, Icon, Button, SegmentedControl],
  template: `
    @if (overwrite.current(); as request) {
      <app-modal
        size="lg"
        icon="files"
        data-testid="overwrite-dialog"
        [title]="t('title', { name: shownName(request.name) })"
        (closed)="answer('cancel')"
      >
        <div class="content">
          @if (request.remoteNewer) {
            <p class="warning" role="alert" data-testid="overwrite-newer">
              <app-icon name="alert-triangle" [size]="14" />
              <span>
                @for (part of newerWarning(); track $index) {
                  @if (part.strong) {
                    <strong>{{ part.text }}</strong>
                  } @else {
                    {{ part.text }}
                  }
                }
              </span>
            </p>
          }
          <p class="intro">
            @for (part of introduction(); track $index) {
              @if (part.strong) {
                <strong>{{ part.text }}</strong>
              } @else {
                {{ part.text }}
              }
            }
          </p>

          <div class="sides">
            <div class="side" data-testid="overwrite-target" [class.newer]="request.remoteNewer">
              <app-icon [name]="sides().targetIcon" [size]="16" />
              <div class="side-text">
                <span class="side-label">{{ sides().target }}</span>
                <span class="side-meta">{{ sizeOf(request.remote) }} · {{ dateOf(request.remote) }}</span>
              </div>
            </div>
            <div class="side" data-testid="overwrite-source">
              <app-icon [name]="sides().sourceIcon" [size]="16" />
              <div class="side-text">
                <span class="side-label">{{ sides().source }}</span>
                <span class="side-meta">{{ sizeOf(request.local) }} · {{ dateOf(request.local) }}</span>
              </div>
            </div>
          </div>

          <div class="compare">
            @switch (view().comparison.state) {
              @case ('idle') {
                <app-button variant="ghost" data-testid="overwrite-show-diff" (click)="showDiff(request)">
                  {{ t('showDiff') }}
                </app-button>
              }
              @case ('loading') {
                <p class="note" data-testid="overwrite-diff-loading">{{ t('computing') }}</p>
              }
              @case ('unavailable') {
                <p class="note" data-testid="overwrite-diff-unavailable">{{ t('unavailable') }}</p>
              }
            }
            @if (ready(); as diff) {
              <div class="diff-head">
                <span class="count removed" data-testid="overwrite-diff-removed">{{
                  t('removed', { count: diff.counts.removed })
                }}</span>
                <span class="count added" data-testid="overwrite-diff-added">{{
                  t('added', { count: diff.counts.added })
                }}</span>
                <app-segmented-control
                  class="mode"
                  variant="chip"
                  data-testid="overwrite-diff-mode"
                  [ariaLabel]="t('diffMode')"
                  [options]="modes()"
                  [value]="view().mode"
                  (valueChange)="setMode($event)"
                />
              </div>
              @if (view().mode === 'split') {
                <div class="diff split" data-testid="overwrite-diff-split">
                  <div class="column-head">{{ sides().targetColumn ?? t('leftColumn') }}</div>
                  <div class="column-head">{{ sides().sourceColumn ?? t('rightColumn') }}</div>
                  @for (row of diff.rows; track $index) {
                    <div class="cell" [class.del]="row.changed && row.left" [class.blank]="!row.left">
                      <span class="num">{{ row.left?.num }}</span><span class="text">{{ row.left?.text }}</span>
                    </div>
                    <div class="cell" [class.add]="row.changed && row.right" [class.blank]="!row.right">
                      <span class="num">{{ row.right?.num }}</span><span class="text">{{ row.right?.text }}</span>
                    </div>
                  }
                </div>
              } @else {
                <div class="diff unified" data-testid="overwrite-diff-unified">
                  @for (line of diff.lines; track $index) {
                    <div class="line" [class.del]="line.type === 'del'" [class.add]="line.type === 'add'">
                      <span class="sign">{{ sign(line) }}</span><span class="text">{{ line.text }}</span>
                    </div>
                  }
                </div>
              }
            }
          </div>
        </div>

        <div modal-foot class="actions">
          @if (request.batch) {
            <app-button variant="ghost" data-testid="overwrite-skip-all" (click)="answer('skip-all')">
              {{ t('skipAll') }}
            </app-button>
            <app-button variant="ghost" data-testid="overwrite-overwrite-all" (click)="answer('overwrite-all')">
              {{ t('overwriteAll') }}
            </app-button>
          }
          @if (request.canKeepBoth) {
            <app-button variant="ghost" data-testid="overwrite-keep-both" (click)="answer('keep-both')">
              {{ t('keepBoth') }}
            </app-button>
          }
          <app-button variant="ghost" data-testid="overwrite-skip" (click)="answer('cancel')">
            {{ t('skip') }}
          </app-button>
          <app-button variant="danger" data-testid="overwrite-overwrite" (click)="answer('overwrite')">
            {{ t('overwrite') }}
          </app-button>
        </div>
      </app-modal>
    }
  `,
  styles: `
    .content {
      display: flex;
      flex-direction: column;
      gap: var(--space-sm);
    }
    .warning {
      display: flex;
      align-items: flex-start;
      gap: var(--space-xs);
      margin: 0;
      padding: var(--space-xs) var(--space-sm);
      border: 1px solid color-mix(in srgb, var(--warning) 45%, transparent);
      border-radius: var(--radius-sm);
      color: var(--warning);
    }
    .intro {
      margin: 0;
      color: var(--text-muted);
    }
    .sides {
      display: grid;
      grid-template-columns: 1fr 1fr;
      gap: var(--space-xs);
    }
    .side {
      display: flex;
      align-items: flex-start;
      gap: var(--space-xs);
      padding: var(--space-xs) var(--space-sm);
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: var(--surface);
    }
    .side.newer {
      border-color: color-mix(in srgb, var(--warning) 45%, transparent);
      color: var(--warning);
    }
    .side-text {
      display: flex;
      flex-direction: column;
      min-width: 0;
    }
    .side-label {
      font-weight: 600;
    }
    .side-meta {
      color: var(--text-muted);
      font-size: 12px;
    }
    .note {
      margin: 0;
      color: var(--text-muted);
    }
    .diff-head {
      display: flex;
      align-items: center;
      gap: var(--space-sm);
      margin-bottom: var(--space-xs);
    }
    .count.removed {
      color: var(--danger);
    }
    .count.added {
      color: var(--success);
    }
    .mode {
      margin-left: auto;
    }
    .diff {
      max-height: 40vh;
      overflow: auto;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      font-family: var(--font-mono);
      font-size: 12px;
    }
    .split {
      display: grid;
      grid-template-columns: 1fr 1fr;
    }
    .column-head {
      position: sticky;
      top: 0;
      padding: 2px var(--space-xs);
      background: var(--elev-2);
      color: var(--text-muted);
      font-family: inherit;
      font-weight: 600;
    }
    .cell,
    .line {
      display: flex;
      min-width: 0;
      white-space: pre-wrap;
      overflow-wrap: anywhere;
    }
    .num,
    .sign {
      flex: none;
      width: 3.5em;
      padding-right: var(--space-xs);
      color: var(--text-faint);
      text-align: right;
      user-select: none;
    }
    .sign {
      width: 1.5em;
      text-align: center;
    }
    .text {
      min-width: 0;
    }
    .del {
      background: color-mix(in srgb, var(--danger) 14%, transparent);
    }
    .add {
      background: color-mix(in srgb, var(--success) 14%, transparent);
    }
    .actions {
      display: flex;
      flex-wrap: wrap;
      justify-content: flex-end;
      gap: var(--space-xs);
    }
  `,
})
export class OverwriteDialog {
  protected readonly shownName = shownName;
  protected readonly overwrite = inject(OverwriteService);
  readonly #i18n = inject(I18nService);
  readonly #view = signal<ComparisonView>(IDLE);

  /** The comparison of the request shown; one left from an earlier request does not carry over. */
  protected readonly view = computed<ComparisonView>(() => {
    const view = this.#view();
    const request = this.overwrite.current();
    return request !== null && view.request === request ? view : { ...IDLE, request };
  });
  protected readonly ready = computed(() => {
    const comparison = this.view().comparison;
    return comparison.state === 'ready' ? comparison : null;
  });

  protected readonly sides = computed(() => this.overwrite.current()?.sides ?? uploadSides(this.#i18n));
  protected readonly modes = computed<SegmentOption<DiffMode>[]>(() => [
    { value: 'split', label: this.t('sideBySide') },
    { value: 'unified', label: this.t('unified') },
  ]);
  protected readonly newerWarning = computed<TextPart[]>(() => emphasised(this.t('newer')));
  protected readonly introduction = computed<TextPart[]>(() =>
    emphasised(this.t(this.overwrite.current()?.canKeepBoth ? 'introKeepBoth' : 'introUpload')),
  );

  protected t(key: string, params?: TextParams): string {
    return this.#i18n.t(`explorer.panes.overwrite.${key}`, params);
  }

  protected sizeOf(stat: StatResult): string {
    return formatSize(stat.size ?? 0);
  }

  /** Seconds since the epoch; 0 (or none) is a date the server did not give. */
  protected dateOf(stat: StatResult): string {
    return stat.mtime ? this.t('modified', { date: formatDateTime(stat.mtime * 1000) }) : this.t('unknownDate');
  }

  protected sign(line: DiffLine): string {
    return SIGNS[line.type];
  }

  protected setMode(mode: DiffMode | undefined): void {
    if (mode) this.#view.update((view) => ({ ...view, mode }));
  }

  protected async showDiff(request: OverwriteRequest): Promise<void> {
    this.#view.set({ request, comparison: { state: 'loading' }, mode: 'split' });
    let lines: DiffLine[] | null = null;
    try {
      lines = (await request.loadDiff?.()) ?? null;
    } catch {
      lines = null;
    }
    // The question may have been answered, or replaced by another file's, while the texts were read.
    if (this.#view().request !== request || this.overwrite.current() !== request) return;
    this.#view.update((view) => ({
      ...view,
      comparison:
        lines === null
          ? { state: 'unavailable' }
          : { state: 'ready', lines, rows: sideBySide(lines), counts: diffCounts(lines) },
    }));
  }

  protected answer(answer: OverwriteAnswer): void {
    this.#view.set(IDLE);
    this.overwrite.settle(answer);
  }
}

// The command palette: one field over every action and file of the focused tab, drawn from `PaletteService`. The
// component keeps only what the drawing needs: the selected row and the groups shown in full.
import {
  ChangeDetectionStrategy,
  Component,
  ElementRef,
  computed,
  effect,
  inject,
  signal,
  untracked,
  viewChild,
} from '@angular/core';
import { Icon } from '../../core/controls/icon';
import { I18nService } from '../../core/i18n/i18n.service';
import type { TextParams } from '../../core/i18n/dictionary';
import type { PaletteCategory, PaletteCommand } from './palette-command';
import { paletteView } from './palette-match';
import { PALETTE_PATTERN_CHECK } from './palette-pattern-check';
import { PALETTE_PATTERN_EXPLAINER, type PaletteExplainer } from './palette-pattern-explainer';
import { PaletteService } from './palette-service';

@Component({
  selector: 'app-command-palette',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon],
  template: `
    @if (palette.open()) {
      <div class="backdrop" (pointerdown)="onBackdrop($event)">
        <div class="column" role="dialog" aria-modal="true" [attr.aria-label]="t('label')">
          @if (explanation(); as shown) {
            <section class="explain" data-testid="palette-explain" aria-live="polite">
              @if (shown.error; as error) {
                <div class="explain-title alert">{{ t('explain.invalid') }}</div>
                <div class="explain-pattern" data-testid="palette-explain-pattern">{{ shown.pattern }}</div>
                @if (error.index >= 0) {
                  <div class="explain-pattern alert">
                    <span
                      class="caret-mark"
                      data-testid="palette-explain-caret"
                      [style.margin-left.ch]="error.index"
                    ></span>
                  </div>
                }
                <p class="explain-line" data-testid="palette-explain-message">{{ error.message }}</p>
              } @else {
                <div class="explain-title">{{ t('explain.title') }}</div>
                <p class="explain-line" data-testid="palette-explain-plain">{{ shown.plain }}</p>
                @if (shown.samples.length > 0) {
                  <p class="explain-line" data-testid="palette-explain-samples">
                    {{ t('explain.matches') }}
                    @for (sample of shown.samples; track sample; let last = $last) {
                      <code>{{ sample }}</code>{{ last ? '' : ',' }}
                    }
                  </p>
                }
                @if (shown.legend.length > 0) {
                  <dl class="explain-legend" data-testid="palette-explain-legend">
                    @for (entry of shown.legend; track entry.symbol) {
                      <div>
                        <dt>
                          <code>{{ entry.symbol }}</code>
                        </dt>
                        <dd>{{ entry.meaning }}</dd>
                      </div>
                    }
                  </dl>
                }
              }
            </section>
          }
          <div class="palette" data-testid="command-palette">
            <div class="field">
              <app-icon name="search" [size]="15" />
              @for (filter of palette.filters(); track filter.key) {
                <button
                  type="button"
                  class="chip"
                  data-testid="palette-chip"
                  [class.scope]="filter.kind === 'scope'"
                  [attr.aria-label]="t('removeFilter', { name: palette.labelOf(filter) })"
                  (click)="removeFilter(filter.key)"
                >
                  {{ palette.labelOf(filter) }}
                </button>
              }
              <input
                #field
                type="text"
                data-testid="palette-field"
                role="combobox"
                aria-expanded="true"
                aria-controls="palette-list"
                autocomplete="off"
                spellcheck="false"
                [value]="palette.query()"
                [placeholder]="placeholder()"
                [attr.aria-label]="t('label')"
                (input)="onInput($event)"
                (keydown)="onKey($event)"
              />
            </div>
            <div class="list" id="palette-list" role="listbox" data-testid="palette-list">
              @for (group of view().groups; track group.category) {
                <div class="group" [attr.data-category]="group.category">
                  <div class="group-head">
                    <span class="group-name">{{ t('categories.' + group.category) }}</span>
                    <span class="group-total">{{ group.total }}</span>
                    @if (group.category === 'fichiers') {
                      <span class="group-folder">{{ palette.browsedFolder() }}</span>
                    }
                    @if (palette.scope() === null && group.hidden > 0) {
                      <button type="button" class="only-here" (click)="restrict(group.category)">
                        {{ t('onlyHere') }}
                      </button>
                    }
                  </div>
                  @for (item of group.items; track item.id) {
                    <div
                      role="option"
                      class="row"
                      data-testid="palette-row"
                      [attr.data-command]="item.id"
                      [class.selected]="indexOf(item) === selected()"
                      [attr.aria-selected]="indexOf(item) === selected()"
                      (mousemove)="selected.set(indexOf(item))"
                      (click)="run(item, false)"
                    >
                      <app-icon [name]="item.icon" [size]="14" />
                      <span class="label">{{ item.label }}</span>
                      @if (item.detail) {
                        <span class="detail">{{ item.detail }}</span>
                      }
                      <span class="hint">{{ hintOf(item) }}</span>
                    </div>
                  }
                  @if (group.hidden > 0) {
                    <button type="button" class="more" (click)="expand(group.category)">
                      {{ t('more', { n: group.hidden }) }}
                    </button>
                  }
                </div>
              }
              @if (flat().length === 0) {
                <p class="empty" data-testid="palette-empty">{{ t('empty') }}</p>
              }
            </div>
            <div class="status" data-testid="palette-status" [class.alert]="alerting()">{{ status() }}</div>
            <div class="foot">
              <span>{{ t('foot.move') }}</span>
              <span>{{ t('foot.open') }}</span>
              <span>{{ palette.scope() === null ? t('foot.restrict') : t('foot.back') }}</span>
            </div>
          </div>
        </div>
      </div>
    }
  `,
  styles: `
    .backdrop {
      position: fixed;
      inset: 0;
      z-index: 60;
      display: flex;
      justify-content: center;
      align-items: flex-start;
      padding-top: 12vh;
      background: rgb(0 0 0 / 35%);
    }
    .column {
      display: flex;
      flex-direction: column;
      gap: var(--space-xs);
      width: min(640px, 92vw);
    }
    .explain {
      padding: var(--space-sm) var(--space-md);
      border: 1px solid var(--border);
      border-radius: var(--radius-lg);
      background: var(--elev-2);
      box-shadow: var(--shadow-md);
      color: var(--text);
      font-size: 0.85em;
    }
    .explain-title {
      color: var(--text-faint);
      font-size: 0.9em;
      text-transform: uppercase;
      letter-spacing: 0.04em;
    }
    .explain-title.alert,
    .explain-pattern.alert {
      color: var(--warning);
    }
    .explain-pattern {
      font-family: var(--font-mono);
      white-space: pre;
      overflow: hidden;
    }
    /* Under the character at the error, the pattern being monospaced: a triangle drawn, as the faces hold no glyph. */
    .caret-mark {
      display: inline-block;
      width: 1ch;
      height: 0.7em;
      background: currentColor;
      clip-path: polygon(50% 0, 100% 100%, 0 100%);
    }
    .explain-line {
      margin: 2px 0 0;
    }
    .explain code {
      margin-left: var(--space-xs);
      font-family: var(--font-mono);
      white-space: pre;
    }
    .explain-legend {
      display: flex;
      flex-wrap: wrap;
      gap: 2px var(--space-md);
      margin: var(--space-xs) 0 0;
      color: var(--text-muted);
    }
    .explain-legend div {
      display: flex;
      gap: var(--space-xs);
    }
    .explain-legend dt,
    .explain-legend dd {
      margin: 0;
    }
    .explain-legend code {
      margin-left: 0;
      color: var(--text);
    }
    .palette {
      display: flex;
      flex-direction: column;
      max-height: 70vh;
      border: 1px solid var(--border-strong);
      border-radius: var(--radius-lg);
      background: var(--elev-2);
      box-shadow: var(--shadow-md);
      color: var(--text);
    }
    .field {
      display: flex;
      flex-wrap: wrap;
      align-items: center;
      gap: var(--space-xs);
      padding: var(--space-sm) var(--space-md);
      border-bottom: 1px solid var(--border);
      color: var(--text-muted);
    }
    .field input {
      flex: 1;
      min-width: 12em;
      border: 0;
      outline: 0;
      background: none;
      color: var(--text);
      font: inherit;
    }
    .chip {
      padding: 1px var(--space-xs);
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: var(--surface);
      color: var(--text);
      font: inherit;
      font-size: 0.85em;
      cursor: pointer;
    }
    .chip.scope {
      border-color: var(--accent);
      color: var(--accent);
    }
    .list {
      overflow: auto;
      padding: var(--space-xs) 0;
    }
    .group-head {
      display: flex;
      align-items: baseline;
      gap: var(--space-sm);
      padding: var(--space-xs) var(--space-md);
      color: var(--text-faint);
      font-size: 0.8em;
    }
    .group-name {
      text-transform: uppercase;
      letter-spacing: 0.04em;
    }
    .group-folder {
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
      font-family: var(--font-mono);
    }
    .only-here,
    .more {
      border: 0;
      background: none;
      color: var(--accent);
      font: inherit;
      cursor: pointer;
    }
    .only-here {
      margin-left: auto;
    }
    .more {
      padding: 2px var(--space-md) 2px calc(var(--space-md) + 22px);
      font-size: 0.85em;
    }
    .row {
      display: flex;
      align-items: center;
      gap: var(--space-sm);
      padding: 4px var(--space-md);
      cursor: pointer;
    }
    .row.selected {
      background: var(--state-selected);
    }
    .label {
      white-space: nowrap;
    }
    .detail {
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
      color: var(--text-muted);
      font-size: 0.85em;
    }
    .hint {
      margin-left: auto;
      padding-left: var(--space-sm);
      white-space: nowrap;
      color: var(--text-faint);
      font-size: 0.8em;
    }
    .empty {
      margin: 0;
      padding: var(--space-md);
      color: var(--text-muted);
    }
    .status {
      padding: 2px var(--space-md);
      color: var(--text-muted);
      font-size: 0.8em;
    }
    .status.alert {
      color: var(--warning);
    }
    .foot {
      display: flex;
      gap: var(--space-md);
      padding: var(--space-xs) var(--space-md);
      border-top: 1px solid var(--border);
      color: var(--text-faint);
      font-size: 0.8em;
    }
  `,
})
export class CommandPalette {
  protected readonly palette = inject(PaletteService);
  readonly #i18n = inject(I18nService);
  readonly #check = inject(PALETTE_PATTERN_CHECK);
  readonly #loadExplainer = inject(PALETTE_PATTERN_EXPLAINER);
  /** Loaded the first time the regex filter is on while the palette is open. */
  readonly #explainer = signal<PaletteExplainer | null>(null);
  #explainerAsked = false;
  private readonly field = viewChild<ElementRef<HTMLInputElement>>('field');

  /** Only a moving pointer selects: a list redrawn under a still one keeps the keyboard's row. */
  protected readonly selected = signal(0);
  readonly #expanded = signal<ReadonlySet<PaletteCategory>>(new Set());

  protected readonly view = computed(() =>
    paletteView({
      commands: this.palette.commands(),
      query: this.palette.query(),
      scope: this.palette.scope() as PaletteCategory | null,
      regex: this.palette.hasOption('regex'),
      caseSensitive: this.palette.hasOption('casse'),
      expanded: this.#expanded(),
      goto: (path) => this.palette.gotoCommand(path),
      check: this.#check,
    }),
  );
  protected readonly flat = computed(() => this.view().groups.flatMap((group) => group.items));

  protected readonly placeholder = computed(() => {
    const scope = this.palette.scope();
    return scope === null ? this.t('placeholder') : this.t('placeholderScoped', { name: scope });
  });

  protected readonly status = computed(() => {
    const view = this.view();
    if (view.patternError !== null) {
      return view.patternError === '' ? this.t('invalidBare') : this.t('invalid', { error: view.patternError });
    }
    if (this.palette.refused()) return this.t('refused');
    if (view.warnings.length > 0) return this.t('warning', { list: view.warnings.join(', ') });
    return this.t(view.total === 1 ? 'results.one' : 'results.many', { n: view.total });
  });
  /** The explanation of the trimmed query under the regex filter, when it has a sentence or an error to show. */
  protected readonly explanation = computed(() => {
    const explain = this.#explainer();
    if (explain === null || !this.palette.hasOption('regex')) return null;
    const pattern = this.palette.query().trim();
    const result = explain(pattern);
    return result.error !== null || result.plain !== '' ? { ...result, pattern } : null;
  });
  protected readonly alerting = computed(
    () => this.view().patternError !== null || this.palette.refused() || this.view().warnings.length > 0,
  );

  constructor() {
    // Every change of query or filters starts again from the first row with the groups collapsed.
    effect(() => {
      this.palette.query();
      this.palette.filters();
      untracked(() => {
        this.selected.set(0);
        this.#expanded.set(new Set());
      });
    });
    effect(() => {
      if (this.#explainerAsked || !this.palette.open() || !this.palette.hasOption('regex')) return;
      this.#explainerAsked = true;
      untracked(() =>
        this.#loadExplainer().then(
          (explain) => this.#explainer.set(explain),
          // A chunk that failed to arrive is asked for again the next time the filter is used.
          () => (this.#explainerAsked = false),
        ),
      );
    });
    // Opening selects the first row; the field takes the focus once it is drawn. Closing gives the focus back
    // where it was (the terminal, a listing) unless what ran put it somewhere.
    effect((onCleanup) => {
      if (!this.palette.open()) return;
      const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
      untracked(() => this.selected.set(0));
      const frame = requestAnimationFrame(() => {
        const field = this.field()?.nativeElement;
        field?.focus();
        field?.select();
      });
      onCleanup(() => {
        cancelAnimationFrame(frame);
        requestAnimationFrame(() => {
          const now = document.activeElement;
          const lost = now === null || now === document.body || !now.isConnected;
          if (lost && before?.isConnected) before.focus({ preventScroll: true });
        });
      });
    });
  }

  protected t(key: string, params?: TextParams): string {
    return this.#i18n.t(`palette.${key}`, params);
  }

  protected indexOf(item: PaletteCommand): number {
    return this.flat().indexOf(item);
  }

  protected hintOf(item: PaletteCommand): string {
    if (this.indexOf(item) !== this.selected()) return item.hint;
    return item.commit
      ? this.t('clickHint', { name: item.hint, commit: item.commitHint ?? '' })
      : this.t('enterHint', { name: item.hint });
  }

  protected onInput(event: Event): void {
    this.palette.setQuery((event.target as HTMLInputElement).value);
  }

  protected onKey(event: KeyboardEvent): void {
    const items = this.flat();
    switch (event.key) {
      case 'ArrowDown':
      case 'ArrowUp': {
        event.preventDefault();
        const step = event.key === 'ArrowDown' ? 1 : -1;
        this.selected.update((index) => Math.max(0, Math.min(items.length - 1, index + step)));
        this.#revealSelected();
        return;
      }
      case 'Enter': {
        event.preventDefault();
        const item = items[this.selected()];
        if (item) this.run(item, true);
        return;
      }
      case 'Tab': {
        event.preventDefault();
        const item = items[this.selected()];
        if (item && this.palette.scope() === null) this.palette.restrictTo(item.category);
        return;
      }
      case 'Backspace':
        if (this.palette.query() === '' && this.palette.filters().length > 0) {
          event.preventDefault();
          this.palette.removeLastFilter();
        }
        return;
      case 'Escape':
        event.preventDefault();
        this.palette.close();
        return;
    }
  }

  protected run(item: PaletteCommand, enter: boolean): void {
    if (enter && item.commit) {
      this.palette.close();
      item.commit();
      return;
    }
    if (item.keepOpen) {
      item.run();
      this.palette.setQuery('');
      this.field()?.nativeElement.focus();
      return;
    }
    this.palette.close();
    item.run();
  }

  protected removeFilter(key: string): void {
    this.palette.removeFilter(key);
    this.field()?.nativeElement.focus();
  }

  protected restrict(category: PaletteCategory): void {
    this.palette.restrictTo(category);
    this.field()?.nativeElement.focus();
  }

  protected expand(category: PaletteCategory): void {
    this.#expanded.update((set) => new Set([...set, category]));
  }

  protected onBackdrop(event: PointerEvent): void {
    if (event.target === event.currentTarget) this.palette.close();
  }

  #revealSelected(): void {
    requestAnimationFrame(() =>
      this.field()
        ?.nativeElement.closest('.palette')
        ?.querySelector('.row.selected')
        ?.scrollIntoView({ block: 'nearest' }),
    );
  }
}

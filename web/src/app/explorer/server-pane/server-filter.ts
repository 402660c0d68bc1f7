// The server pane's filter row, shown while the filter is open: the text field bound to the listing's filter, the
// count of rows kept while a filter is active, and the switch between everything, folders and files.
import {
  ChangeDetectionStrategy,
  Component,
  ElementRef,
  afterNextRender,
  computed,
  inject,
  input,
  output,
  viewChild,
} from '@angular/core';
import { SegmentedControl, type SegmentOption } from '../../core/controls/segmented-control';
import { I18nService } from '../../core/i18n/i18n.service';
import type { DirectoryListing } from '../../sessions/directory-listing';

/** A filter narrows the rows when it holds more than blanks or keeps only one kind. */
export function filterActive(listing: DirectoryListing): boolean {
  return listing.filter().trim() !== '' || listing.kindFilter() !== 'all';
}

@Component({
  selector: 'app-server-filter',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [SegmentedControl],
  host: { class: 'server-filter' },
  template: `
    <input
      #field
      type="search"
      class="field"
      data-testid="server-filter-field"
      [placeholder]="i18n.t('explorer.serverPane.filter.placeholder')"
      [attr.aria-label]="i18n.t('explorer.serverPane.filter.field')"
      [value]="listing().filter()"
      (input)="listing().filter.set(field.value)"
      (keydown.escape)="escape($event)"
    />
    @if (active()) {
      <span class="count" data-testid="server-filter-count">
        {{ i18n.t('explorer.serverPane.filter.count', { shown: shown(), total: total() }) }}
      </span>
    }
    <app-segmented-control
      variant="chip"
      data-testid="server-filter-kind"
      [options]="kinds()"
      [ariaLabel]="i18n.t('explorer.serverPane.filter.kind')"
      [value]="listing().kindFilter()"
      (valueChange)="listing().kindFilter.set($event ?? 'all')"
    />
  `,
  styles: `
    :host {
      display: flex;
      align-items: center;
      gap: var(--space-xs);
      padding: var(--space-2xs) var(--space-xs);
      border-bottom: 1px solid var(--border);
    }
    .field {
      flex: 1;
      min-width: 0;
      padding: 3px var(--space-xs);
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: var(--elev-1);
      color: var(--text);
      font: inherit;
      font-size: 12px;
    }
    .count {
      flex: none;
      color: var(--text-muted);
      font-size: 12px;
      font-variant-numeric: tabular-nums;
    }
  `,
})
export class ServerFilter {
  readonly listing = input.required<DirectoryListing>();
  /** Escape on an empty field: the pane closes the filter. */
  readonly closed = output<void>();

  protected readonly i18n = inject(I18nService);
  private readonly field = viewChild.required<ElementRef<HTMLInputElement>>('field');

  protected readonly active = computed(() => filterActive(this.listing()));
  protected readonly shown = computed(() => this.listing().filteredEntries().length);
  protected readonly total = computed(() => this.listing().shownEntries().length);
  protected readonly kinds = computed<SegmentOption[]>(() => [
    { value: 'all', label: this.i18n.t('explorer.serverPane.filter.all') },
    { value: 'dirs', label: this.i18n.t('explorer.serverPane.filter.dirs') },
    { value: 'files', label: this.i18n.t('explorer.serverPane.filter.files') },
  ]);

  constructor() {
    // The filter is built when it opens: that is when the field takes the focus.
    afterNextRender(() => this.#focusField());
  }

  #focusField(): void {
    const field = this.field().nativeElement;
    field.focus();
    field.select();
  }

  protected escape(event: Event): void {
    event.preventDefault();
    event.stopPropagation();
    if (this.listing().filter() !== '') this.listing().filter.set('');
    else this.closed.emit();
  }
}

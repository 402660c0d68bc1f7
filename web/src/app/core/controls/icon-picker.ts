// A search field over the icon set and the icons it offers: a short list of its own until something is typed, then
// the catalogue's matches once loaded. The chosen one is marked; what a click means is the caller's.
import { ChangeDetectionStrategy, Component, computed, effect, inject, input, model, output } from '@angular/core';
import { Input } from '../forms/input';
import { Icon } from './icon';
import { IconCatalogue } from './icon-catalogue';
import { iconMatches } from './icon-search';

@Component({
  selector: 'app-icon-picker',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Input, Icon],
  template: `
    <span class="caption">{{ caption() }}</span>
    <app-input
      type="search"
      [attr.data-testid]="testId() + '-search'"
      [placeholder]="searchLabel()"
      [ariaLabel]="searchLabel()"
      [(value)]="search"
    />
    @if (icons().length === 0) {
      <p class="no-icon" [attr.data-testid]="noneTestId()">{{ noneText() }}</p>
    } @else {
      <div class="icons">
        @for (name of icons(); track name) {
          <button
            type="button"
            class="icon-choice"
            [attr.data-testid]="testId()"
            [attr.data-icon-name]="name"
            [class.chosen]="name === chosen()"
            [attr.aria-pressed]="name === chosen()"
            [attr.aria-label]="name"
            [title]="name"
            (click)="picked.emit(name)"
          >
            <app-icon [name]="name" [size]="16" />
          </button>
        }
      </div>
    }
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      gap: var(--space-2xs);
    }
    .caption {
      color: var(--text-muted);
      font-size: 12px;
      font-weight: 500;
    }
    .icons {
      display: grid;
      grid-template-columns: repeat(auto-fill, minmax(34px, 1fr));
      gap: 4px;
      max-height: 180px;
      overflow: auto;
    }
    .icon-choice {
      display: grid;
      place-items: center;
      height: 34px;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: transparent;
      color: var(--text-muted);
      cursor: pointer;
    }
    .icon-choice:hover {
      background: var(--surface-hover);
      color: var(--text);
    }
    .icon-choice.chosen {
      border-color: var(--accent);
      color: var(--accent);
    }
    .no-icon {
      margin: 0;
      color: var(--text-muted);
      font-size: 12px;
    }
  `,
})
export class IconPicker {
  /** Offered before any search. */
  readonly starters = input.required<readonly string[]>();
  readonly chosen = input<string | null>(null);
  readonly caption = input.required<string>();
  readonly searchLabel = input.required<string>();
  readonly noneText = input.required<string>();
  /** The icons' test id; the search field's adds "-search". */
  readonly testId = input.required<string>();
  readonly noneTestId = input.required<string>();
  /** The text searched for; the caller may empty it for a new question. */
  readonly search = model('');
  readonly picked = output<string>();

  readonly #catalogue = inject(IconCatalogue);
  protected readonly icons = computed(() => iconMatches(this.search(), this.starters(), this.#catalogue.names()));

  constructor() {
    effect(() => {
      if (this.search().trim() !== '') void this.#catalogue.load();
    });
  }
}

// The focused tab's remote search: the query, its options, and the hits grouped by file as they stream in. Hit
// paths and texts come from the server: they are bound as text only.
import {
  ChangeDetectionStrategy,
  Component,
  type ElementRef,
  afterRenderEffect,
  computed,
  inject,
  viewChild,
} from '@angular/core';
import { Icon } from '../../core/controls/icon';
import { radioStep } from '../../core/controls/radio-keys';
import type { SearchHit } from '../../core/commands';
import type { TextParams } from '../../core/i18n/dictionary';
import { I18nService } from '../../core/i18n/i18n.service';
import { TabSessions } from '../../sessions/tab-sessions';
import { entryIcon } from '../preview/file-kinds';
import { RemoteSearch, hitFolder, hitName, type SearchMode } from './remote-search';
import { addToolsTexts } from '../tools-texts';

interface HitGroup {
  readonly path: string;
  readonly hits: readonly SearchHit[];
}

/** Consecutive hits of one path form a group. */
export function groupHits(hits: readonly SearchHit[]): HitGroup[] {
  const groups: { path: string; hits: SearchHit[] }[] = [];
  for (const hit of hits) {
    const last = groups[groups.length - 1];
    if (last && last.path === hit.path) last.hits.push(hit);
    else groups.push({ path: hit.path, hits: [hit] });
  }
  return groups;
}

@Component({
  selector: 'app-search-pane',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon],
  template: `
    @if (search(); as s) {
      <div class="bar">
        <input
          #field
          data-testid="search-query"
          [attr.aria-label]="t('label')"
          [placeholder]="s.mode() === 'content' ? t('placeholderContent') : t('placeholderNames')"
          [value]="s.query()"
          (input)="s.query.set($any($event.target).value)"
          (keydown.enter)="s.start()"
        />
        @if (s.running()) {
          <button type="button" data-testid="search-stop" (click)="s.stop()">{{ t('stop') }}</button>
        } @else {
          <button type="button" data-testid="search-start" [disabled]="s.query().trim() === ''" (click)="s.start()">
            {{ t('start') }}
          </button>
        }
      </div>
      <div class="options">
        <span role="radiogroup" [attr.aria-label]="t('modeLabel')">
          @for (mode of modes(); track mode) {
            <button
              type="button"
              role="radio"
              [attr.data-testid]="'search-mode-' + mode"
              [attr.aria-checked]="s.mode() === mode"
              (click)="s.mode.set(mode)"
            >
              {{ t(mode) }}
            </button>
          }
        </span>
        <button
          type="button"
          data-testid="search-regex"
          [attr.aria-pressed]="s.regex()"
          (click)="s.regex.set(!s.regex())"
        >
          {{ t('regex') }}
        </button>
        <button
          type="button"
          data-testid="search-case"
          [attr.aria-pressed]="s.caseSensitive()"
          (click)="s.caseSensitive.set(!s.caseSensitive())"
        >
          {{ t('case') }}
        </button>
        <button
          type="button"
          data-testid="search-scope"
          [title]="t('scopeTitle', { where: scopeLabel() })"
          (click)="s.scope.set(s.scope() === null ? '/' : null)"
        >
          {{ scopeLabel() }}
        </button>
      </div>
      @if (!s.contentAvailable()) {
        <p class="note" data-testid="search-ftp">{{ t('ftpNamesOnly') }}</p>
      }
      @if (s.error(); as error) {
        <p class="error" role="alert" data-testid="search-error">{{ error }}</p>
      }
      <ul class="hits" data-testid="search-hits" (keydown)="moveAmongHits($event)">
        @if (s.mode() === 'content') {
          @for (group of groups(); track $index) {
            <li class="group">
              <button
                type="button"
                class="hit head"
                data-testid="search-group"
                [attr.data-path]="group.path"
                [title]="group.path"
                (click)="s.open(group.hits[0])"
              >
                <app-icon [name]="icon(name(group.path), false)" [size]="14" />
                <span class="name">{{ name(group.path) }}</span>
                <span class="folder">{{ folder(group.path) }}</span>
              </button>
              @for (hit of group.hits; track $index) {
                <button
                  type="button"
                  class="hit line"
                  data-testid="search-line"
                  [attr.data-path]="hit.path"
                  [attr.data-line]="hit.line"
                  (click)="s.open(hit)"
                >
                  <span class="number">{{ hit.line }}</span> <span class="text">{{ hit.text }}</span>
                </button>
              }
            </li>
          }
        } @else {
          @for (hit of s.hits(); track $index) {
            <li>
              <button
                type="button"
                class="hit row"
                data-testid="search-hit"
                [attr.data-path]="hit.path"
                [title]="hit.path"
                (click)="s.open(hit)"
              >
                <app-icon [name]="icon(name(hit.path), hit.isDir)" [size]="14" />
                <span class="name">{{ name(hit.path) }}</span>
                <span class="folder">{{ folder(hit.path) }}</span>
              </button>
            </li>
          }
        }
      </ul>
      @if (s.doneReason() === 'complete' && s.total() === 0) {
        <p class="note" data-testid="search-nothing">{{ t('nothing', { root: s.searchedRoot() }) }}</p>
      }
      @if (s.footer(); as footer) {
        <p class="footer" [class]="footer.tone" data-testid="search-footer">{{ footer.text }}</p>
      }
    }
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      gap: 6px;
      padding: 8px;
      min-height: 0;
      overflow: hidden;
    }
    .bar,
    .options {
      display: flex;
      gap: 6px;
      flex-wrap: wrap;
    }
    .bar input {
      flex: 1;
      min-width: 0;
    }
    [aria-pressed='true'],
    [aria-checked='true'] {
      font-weight: 600;
    }
    .hits {
      list-style: none;
      margin: 0;
      padding: 0;
      overflow: auto;
      flex: 1;
    }
    .hit {
      display: flex;
      gap: 6px;
      align-items: center;
      width: 100%;
      min-width: 0;
      padding: 1px 2px;
      border: 0;
      background: transparent;
      color: inherit;
      font: inherit;
      text-align: left;
      cursor: pointer;
    }
    .hit:hover,
    .hit:focus-visible {
      background: var(--surface-hover);
    }
    .name {
      white-space: nowrap;
    }
    .folder {
      min-width: 0;
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
    .folder,
    .number,
    .muted {
      opacity: 0.7;
    }
    .line {
      padding-left: 20px;
    }
    .line .text {
      min-width: 0;
      white-space: pre;
      overflow: hidden;
      text-overflow: ellipsis;
    }
    .error {
      color: var(--danger, #c0392b);
    }
    .warning {
      color: var(--warning, #b7791f);
    }
    .success {
      color: var(--success, #2f855a);
    }
  `,
})
export class SearchPane {
  readonly #texts = addToolsTexts();
  readonly #tabs = inject(TabSessions);
  readonly #i18n = inject(I18nService);
  private readonly field = viewChild<ElementRef<HTMLInputElement>>('field');

  constructor() {
    // A seed (the shortcut, a folder's deep search) puts the typing in the field.
    afterRenderEffect(() => {
      const search = this.search();
      const field = this.field()?.nativeElement;
      if (!search?.wantsFocus() || !field) return;
      search.focusTaken();
      field.focus();
      field.select();
    });
  }

  protected readonly search = computed(() => this.#tabs.focused()?.service(RemoteSearch) ?? null);
  protected readonly modes = computed<SearchMode[]>(() =>
    this.search()?.contentAvailable() ? ['names', 'content'] : ['names'],
  );
  protected readonly groups = computed(() => groupHits(this.search()?.hits() ?? []));
  protected readonly scopeLabel = computed(() => {
    const scope = this.search()?.scope() ?? null;
    if (scope === null) return this.t('scopeShown');
    return scope === '/' ? this.t('scopeAll') : scope;
  });
  protected readonly name = hitName;
  protected readonly folder = hitFolder;
  protected readonly icon = entryIcon;

  protected moveAmongHits(event: KeyboardEvent): void {
    const list = event.currentTarget as HTMLElement;
    const buttons = [...list.querySelectorAll<HTMLButtonElement>('button.hit')];
    // The arrows go round the hits as they go round a group of choices.
    const at = Math.max(buttons.indexOf(event.target as HTMLButtonElement), 0);
    const next = event.ctrlKey || event.altKey || event.metaKey ? null : radioStep(event.key, at, buttons.length);
    if (next === null) return;
    event.preventDefault();
    buttons[next].focus();
    buttons[next].scrollIntoView({ block: 'nearest' });
  }

  protected t(key: string, params?: TextParams): string {
    return this.#i18n.t(`tools.searchPane.${key}`, params);
  }
}

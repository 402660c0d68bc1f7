// The focused tab's remote search: the query, its options, and the hits grouped by file as they stream in. Hit
// paths and texts come from the server: they are bound as text only.
import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { Icon } from '../../core/controls/icon';
import type { SearchHit } from '../../core/commands';
import type { TextParams } from '../../core/i18n/dictionary';
import { I18nService } from '../../core/i18n/i18n.service';
import { TabSessions } from '../../sessions/tab-sessions';
import { RemoteSearch, hitFolder, hitName, type SearchMode } from './remote-search';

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
      <ul class="hits" data-testid="search-hits">
        @if (s.mode() === 'content') {
          @for (group of groups(); track $index) {
            <li class="group">
              <div class="head" data-testid="search-group">
                <app-icon name="file" [size]="14" />
                <span class="name">{{ name(group.path) }}</span>
                <span class="folder">{{ folder(group.path) }}</span>
              </div>
              @for (hit of group.hits; track $index) {
                <div class="line">
                  <span class="number">{{ hit.line }}</span> <span class="text">{{ hit.text }}</span>
                </div>
              }
            </li>
          }
        } @else {
          @for (hit of s.hits(); track $index) {
            <li class="row" data-testid="search-hit">
              <app-icon [name]="hit.isDir ? 'folder' : 'file'" [size]="14" />
              <span class="name">{{ name(hit.path) }}</span>
              <span class="folder">{{ folder(hit.path) }}</span>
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
    .head,
    .row {
      display: flex;
      gap: 6px;
      align-items: center;
    }
    .folder,
    .number,
    .muted {
      opacity: 0.7;
    }
    .line {
      padding-left: 20px;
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
  readonly #tabs = inject(TabSessions);
  readonly #i18n = inject(I18nService);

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

  protected t(key: string, params?: TextParams): string {
    return this.#i18n.t(`tools.searchPane.${key}`, params);
  }
}

// The server pane's header: back, forward and parent, the breadcrumb of the current path, the filter toggle, and
// during a split the chip that tells the two panes apart.
import { ChangeDetectionStrategy, Component, computed, inject, input, output } from '@angular/core';
import { Icon } from '../../core/controls/icon';
import { I18nService } from '../../core/i18n/i18n.service';
import type { RemoteSession } from '../../sessions/remote-session';
import type { TabSession } from '../../sessions/tab-session';
import { gitChipType } from '../../sessions/git-chip-type';
import { NgComponentOutlet } from '@angular/common';
import { shownName } from '../../core/shown-name';

export interface SplitChip {
  readonly title: string;
  /** The tab's tone, 1 to 4. */
  readonly tone: number;
}

@Component({
  selector: 'app-server-pane-header',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon, NgComponentOutlet],
  host: { class: 'server-pane-header' },
  template: `
    @let listing = remote();
    <button
      type="button"
      class="tool"
      data-testid="server-back"
      [disabled]="!listing.canGoBack()"
      [attr.title]="backTitle()"
      [attr.aria-label]="backTitle()"
      (click)="listing.goBack()"
    >
      <app-icon name="arrow-left" [size]="14" />
    </button>
    <button
      type="button"
      class="tool"
      data-testid="server-forward"
      [disabled]="!listing.canGoForward()"
      [attr.title]="forwardTitle()"
      [attr.aria-label]="forwardTitle()"
      (click)="listing.goForward()"
    >
      <app-icon name="arrow-right" [size]="14" />
    </button>
    <button
      type="button"
      class="tool"
      data-testid="server-parent"
      [disabled]="listing.atRoot() || listing.loading()"
      [attr.title]="i18n.t('explorer.serverPane.parent')"
      [attr.aria-label]="i18n.t('explorer.serverPane.parent')"
      (click)="listing.navigateUp()"
    >
      <app-icon name="arrow-up" [size]="14" />
    </button>

    <nav class="crumbs" [attr.aria-label]="i18n.t('explorer.serverPane.breadcrumb')">
      <button
        type="button"
        class="crumb"
        data-crumb="/"
        data-testid="server-crumb"
        [disabled]="listing.atRoot()"
        [attr.aria-current]="listing.atRoot() ? 'location' : null"
        (click)="listing.listDir('/')"
      >
        /
      </button>
      @for (crumb of listing.breadcrumb(); track crumb.path; let last = $last) {
        <button
          type="button"
          class="crumb"
          data-testid="server-crumb"
          [attr.data-crumb]="crumb.path"
          [attr.title]="crumb.path"
          [disabled]="last"
          [attr.aria-current]="last ? 'location' : null"
          (click)="listing.listDir(crumb.path)"
        >
          {{ shownName(crumb.name) }}
        </button>
        @if (!last) {
          <span class="separator" aria-hidden="true">/</span>
        }
      }
    </nav>

    @if (gitChip() && session(); as session) {
      <ng-container *ngComponentOutlet="gitChip(); inputs: { session: session, place: 'pane' }" />
    }
    @if (split(); as chip) {
      <span class="split-chip" data-testid="server-split-chip" [style.--tone]="'var(--session-' + chip.tone + ')'">
        {{ chip.title }}
      </span>
    }
    <button
      type="button"
      class="tool"
      data-testid="server-filter-toggle"
      [class.on]="filterOpen()"
      [attr.aria-pressed]="filterOpen()"
      [attr.title]="i18n.t('explorer.serverPane.filter.toggle')"
      [attr.aria-label]="i18n.t('explorer.serverPane.filter.toggle')"
      (click)="filterToggle.emit()"
    >
      <app-icon name="search" [size]="14" />
    </button>
  `,
  styles: `
    :host {
      display: flex;
      align-items: center;
      gap: var(--space-2xs);
      min-width: 0;
      padding: var(--space-2xs) var(--space-xs);
      border-bottom: 1px solid var(--border);
    }
    .tool {
      display: inline-grid;
      flex: none;
      place-items: center;
      width: 26px;
      height: 26px;
      border: 0;
      border-radius: var(--radius-sm);
      background: none;
      color: var(--text-muted);
      cursor: pointer;
    }
    .tool:hover:not(:disabled),
    .tool.on {
      background: var(--state-hover);
      color: var(--text);
    }
    .tool:disabled {
      opacity: 0.4;
      cursor: default;
    }
    .crumbs {
      display: flex;
      flex: 1;
      align-items: center;
      min-width: 0;
      overflow: hidden;
      font-family: var(--font-mono);
      font-size: 12px;
      white-space: nowrap;
    }
    /* Short of room the parents give way first, down to their first letter; the current folder keeps the most. */
    .crumb {
      flex: 0 1 auto;
      min-width: 1.6em;
      max-width: 220px;
      padding: 2px 4px;
      overflow: hidden;
      border: 0;
      border-radius: var(--radius-sm);
      background: none;
      color: var(--text-muted);
      font: inherit;
      text-overflow: ellipsis;
      cursor: pointer;
    }
    .crumb:hover:not(:disabled) {
      background: var(--state-hover);
      color: var(--text);
    }
    .crumb:disabled {
      min-width: min(6em, 100%);
      color: var(--text);
      cursor: default;
    }
    .separator {
      flex: none;
      color: var(--text-faint);
    }
    .split-chip {
      flex: none;
      max-width: 160px;
      padding: 1px var(--space-xs);
      overflow: hidden;
      border-radius: 999px;
      background: color-mix(in srgb, var(--tone) 20%, transparent);
      box-shadow: inset 0 0 0 1px var(--tone);
      font-size: 11px;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
  `,
})
export class ServerPaneHeader {
  readonly remote = input.required<RemoteSession>();
  readonly session = input<TabSession | null>(null);
  protected readonly gitChip = gitChipType();
  readonly filterOpen = input(false);
  /** Only during a split. */
  readonly split = input<SplitChip | null>(null);
  readonly filterToggle = output<void>();

  protected readonly i18n = inject(I18nService);
  protected readonly shownName = shownName;

  protected readonly backTitle = computed(() => {
    const target = this.remote().backTarget();
    return target === null
      ? this.i18n.t('explorer.serverPane.noBack')
      : this.i18n.t('explorer.serverPane.backTo', { path: target });
  });
  protected readonly forwardTitle = computed(() => {
    const target = this.remote().forwardTarget();
    return target === null
      ? this.i18n.t('explorer.serverPane.noForward')
      : this.i18n.t('explorer.serverPane.forwardTo', { path: target });
  });
}

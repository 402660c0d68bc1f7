// The row of tabs: click to focus, middle click or the cross to close, drag to reorder (from 5 pixels on) or onto
// the middle of another tab to show both side by side; the menu offers the same.
import { NgTemplateOutlet } from '@angular/common';
import { ChangeDetectionStrategy, Component, DestroyRef, ElementRef, inject, signal } from '@angular/core';
import { Icon } from '../core/controls/icon';
import { I18nService } from '../core/i18n/i18n.service';
import { ContextMenuService } from '../core/context-menu/context-menu.service';
import { ServerBadge } from './server-badge';
import { TabBarModel, type TabSegment } from './tab-bar-model';
import { TabSessions } from './tab-sessions';

export const DRAG_THRESHOLD_PX = 5;

interface Press {
  id: string;
  x: number;
  dragging: boolean;
  /** The tab the dragged one would pair with on release. */
  merge?: string | null;
}

@Component({
  selector: 'app-tab-bar',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [NgTemplateOutlet, Icon, ServerBadge],
  template: `
    <nav
      class="bar"
      data-testid="tab-bar"
      [attr.aria-label]="i18n.t('misc.a11y.sessions')"
      [class.dragging]="press()?.dragging"
    >
      <div class="tabs" role="tablist" aria-orientation="horizontal" [attr.aria-label]="i18n.t('misc.a11y.sessions')">
        @for (item of model.tabs(); track item.kind === 'single' ? item.segment.id : item.segments[0].id) {
          @if (item.kind === 'single') {
            <ng-container *ngTemplateOutlet="tab; context: { $implicit: item.segment }" />
          } @else {
            <div class="pair" [class.active]="item.active">
              @for (segment of item.segments; track segment.id) {
                <ng-container *ngTemplateOutlet="tab; context: { $implicit: segment }" />
              }
              <button
                type="button"
                class="unsplit"
                [attr.aria-label]="i18n.t('misc.tabs.unsplit')"
                (click)="model.unsplit()"
              >
                <app-icon name="minus" [size]="12" />
              </button>
            </div>
          }
        }
      </div>
      <button
        type="button"
        class="new"
        data-testid="tab-new"
        [attr.title]="i18n.t('app.newTab') + ' (Ctrl+T)'"
        (click)="model.openTab()"
      >
        <app-icon name="plus" [size]="14" />
        @if (model.lonely()) {
          <span>{{ i18n.t('app.newTab') }}</span>
        }
      </button>
    </nav>

    <ng-template #tab let-segment>
      <div
        class="tab"
        role="tab"
        data-testid="tab"
        [attr.data-session]="segment.id"
        [attr.aria-selected]="segment.active"
        [attr.tabindex]="segment.id === focusedId() ? 0 : -1"
        [class.active]="segment.active"
        [class.lifted]="press()?.dragging && press()?.id === segment.id"
        [class.merge-target]="press()?.merge === segment.id"
        [style.--tone]="'var(--session-' + segment.tone + ')'"
        (pointerdown)="pressed($event, segment)"
        (auxclick)="$event.button === 1 && model.closeSession(segment.id)"
        (contextmenu)="menu.open($event, model.menuFor(segment.id))"
        (keydown)="tabKey($event, segment.id)"
      >
        @if (segment.icon || segment.logo) {
          <app-server-badge [name]="segment.title" [icon]="segment.icon" [logo]="segment.logo" [size]="15" />
        } @else if (model.multiple()) {
          <span class="dot" aria-hidden="true"></span>
        }
        <span class="title" data-testid="tab-title">{{ segment.title }}</span>
        @if (segment.env === 'prod') {
          <span class="prod">PROD</span>
        }
        <button
          type="button"
          class="close"
          data-testid="tab-close"
          tabindex="-1"
          [attr.aria-label]="i18n.t('misc.tabs.close', { title: segment.title })"
          (pointerdown)="$event.stopPropagation()"
          (click)="model.closeSession(segment.id)"
        >
          <app-icon name="x" [size]="12" />
        </button>
      </div>
    </ng-template>
  `,
  styles: `
    .bar {
      display: flex;
      align-items: stretch;
      gap: 2px;
      height: 34px;
      padding: 3px var(--space-xs) 0;
      border-bottom: 1px solid var(--border);
      background: var(--elev-1);
      overflow-x: auto;
      user-select: none;
    }
    .tabs {
      display: flex;
      align-items: stretch;
      gap: 2px;
      min-width: 0;
    }
    .pair {
      display: flex;
      gap: 1px;
      border-radius: var(--radius-sm) var(--radius-sm) 0 0;
      outline: 1px dashed var(--border);
    }
    .tab {
      display: flex;
      align-items: center;
      gap: var(--space-2xs);
      max-width: 220px;
      padding: 0 var(--space-2xs) 0 var(--space-sm);
      border-radius: var(--radius-sm) var(--radius-sm) 0 0;
      color: var(--text-muted);
      cursor: default;
    }
    .tab:hover {
      background: var(--state-hover);
    }
    .tab.active {
      background: var(--bg);
      color: var(--text);
      box-shadow: inset 0 2px 0 var(--tone);
    }
    .tab.lifted {
      opacity: 0.6;
    }
    .tab.merge-target {
      outline: 2px dashed var(--tone);
      outline-offset: -2px;
    }
    .dot {
      width: 7px;
      height: 7px;
      border-radius: 50%;
      background: var(--tone);
    }
    .title {
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
    .prod {
      padding: 0 4px;
      border-radius: 3px;
      background: var(--danger-solid);
      color: #fff;
      font-size: 10px;
      font-weight: 700;
    }
    .close,
    .unsplit,
    .new {
      display: inline-flex;
      align-items: center;
      gap: var(--space-2xs);
      border: 0;
      border-radius: var(--radius-sm);
      background: none;
      color: var(--text-muted);
      font: inherit;
      cursor: pointer;
    }
    .close {
      padding: 2px;
    }
    .close:hover,
    .new:hover {
      background: var(--state-hover);
      color: var(--text);
    }
    .new {
      padding: 0 var(--space-xs);
    }
  `,
})
export class TabBar {
  protected readonly model = inject(TabBarModel);
  protected readonly i18n = inject(I18nService);
  readonly #tabs = inject(TabSessions);
  protected readonly menu = inject(ContextMenuService);
  protected readonly press = signal<Press | null>(null);
  protected readonly focusedId = this.#tabs.focusedId;
  readonly #host = inject(ElementRef).nativeElement as HTMLElement;

  /**
   * One tab stop for the whole row (the focused tab's); the arrows, Home and End move to another tab and focus its
   * session, Enter and Space focus the session of the tab the keyboard is on.
   */
  protected tabKey(event: KeyboardEvent, id: string): void {
    const ids = this.model
      .tabs()
      .flatMap((item) => (item.kind === 'single' ? [item.segment.id] : item.segments.map((s) => s.id)));
    const at = ids.indexOf(id);
    let next: string | undefined;
    switch (event.key) {
      case 'ArrowRight':
        next = ids[(at + 1) % ids.length];
        break;
      case 'ArrowLeft':
        next = ids[(at - 1 + ids.length) % ids.length];
        break;
      case 'Home':
        next = ids[0];
        break;
      case 'End':
        next = ids.at(-1);
        break;
      case 'Enter':
      case ' ':
        next = id;
        break;
      default:
        return;
    }
    if (next === undefined || event.ctrlKey || event.altKey || event.metaKey) return;
    event.preventDefault();
    this.model.activate(next);
    this.#host.querySelector<HTMLElement>(`[data-testid="tab"][data-session="${next}"]`)?.focus();
  }

  constructor() {
    const move = (event: PointerEvent) => this.#moved(event);
    const up = (event: PointerEvent) => this.#released(event);
    const cancel = () => this.press.set(null);
    document.addEventListener('pointermove', move);
    document.addEventListener('pointerup', up);
    document.addEventListener('pointercancel', cancel);
    inject(DestroyRef).onDestroy(() => {
      document.removeEventListener('pointermove', move);
      document.removeEventListener('pointerup', up);
      document.removeEventListener('pointercancel', cancel);
    });
  }

  protected pressed(event: PointerEvent, segment: TabSegment): void {
    if (event.button !== 0) return;
    this.press.set({ id: segment.id, x: event.clientX, dragging: false });
  }

  #moved(event: PointerEvent): void {
    const press = this.press();
    if (!press) return;
    if (!press.dragging && Math.abs(event.clientX - press.x) < DRAG_THRESHOLD_PX) return;
    const merge = this.#mergeTargetAt(press.id, event.clientX);
    if (!press.dragging || merge !== (press.merge ?? null)) this.press.set({ ...press, dragging: true, merge });
  }

  /** A single tab whose middle third is under the pointer and that the dragged tab may pair with. */
  #mergeTargetAt(dragged: string, x: number): string | null {
    if (this.#tabs.pair()?.includes(dragged)) return null;
    for (const tab of document.querySelectorAll<HTMLElement>('[data-testid="tab"][data-session]')) {
      const id = tab.dataset['session'] ?? '';
      if (id === dragged || tab.closest('.pair')) continue;
      const rect = tab.getBoundingClientRect();
      const third = rect.width / 3;
      if (x >= rect.left + third && x <= rect.right - third) return this.#tabs.canSplit(dragged, id) ? id : null;
    }
    return null;
  }

  #released(event: PointerEvent): void {
    const press = this.press();
    this.press.set(null);
    if (!press) return;
    if (!press.dragging) {
      this.model.activate(press.id);
      return;
    }
    if (press.merge) {
      this.model.split(press.id, press.merge);
      return;
    }
    const pair = this.#tabs.pair();
    if (pair?.includes(press.id)) this.#tabs.unsplit();
    this.#tabs.reorder(press.id, this.#insertionIndex(event.clientX));
  }

  /** The index of the first tab whose middle lies right of the pointer; the end when none. */
  #insertionIndex(x: number): number {
    const tabs = [...document.querySelectorAll<HTMLElement>('[data-testid="tab"][data-session]')];
    const ids = this.#tabs.sessions().map((session) => session.id);
    for (const tab of tabs) {
      const rect = tab.getBoundingClientRect();
      if (rect.left + rect.width / 2 > x) return ids.indexOf(tab.dataset['session'] ?? '');
    }
    return ids.length;
  }
}

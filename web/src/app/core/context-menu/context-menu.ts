// The window's context menu, drawn once by the root view: rows at the pointer, kept inside the window, one level of
// submenus, and a filter typed straight from the keyboard.
import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  afterRenderEffect,
  effect,
  inject,
  untracked,
  viewChild,
} from '@angular/core';
import { Icon } from '../controls/icon';
import { I18nService } from '../i18n/i18n.service';
import { ContextMenuService } from './context-menu.service';
import { MenuCursor } from './menu-cursor';
import { hasChildren } from './menu-item';
import { placeMenu, placeSubmenu, type Placement } from './menu-placement';

function apply(element: HTMLElement, placement: Placement): void {
  element.style.left = `${placement.left}px`;
  element.style.top = `${placement.top}px`;
  element.style.maxHeight = placement.maxHeight === null ? '' : `${placement.maxHeight}px`;
}

@Component({
  selector: 'app-context-menu',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon],
  template: `
    @if (menu.state(); as state) {
      <div class="backdrop" data-menu-backdrop (click)="menu.close()" (contextmenu)="backdropMenu($event)"></div>
      <div #panel class="menu" role="menu" [attr.aria-label]="i18n.t('explorer.a11y.menu')">
        @if (state.header; as header) {
          <div class="header">
            @if (header.icon) {
              <app-icon [name]="header.icon" [size]="14" />
            }
            <div class="header-text">
              <div class="header-title">{{ header.title }}</div>
              @if (header.detail) {
                <div class="header-detail">{{ header.detail }}</div>
              }
            </div>
          </div>
        }
        @if (cursor.query() !== '') {
          <div class="query" data-menu-query>
            <app-icon name="search" [size]="12" />
            <span class="query-text">{{ cursor.query() }}</span>
            <span class="query-count">{{ cursor.rows().length }}</span>
          </div>
          @if (cursor.rows().length === 0) {
            <div class="empty">{{ i18n.t('explorer.menu.noMatch') }}</div>
          }
        }
        @for (row of cursor.rows(); track $index; let index = $index) {
          @if (row.item.divider) {
            <div class="divider" role="separator"></div>
          } @else {
            <button
              type="button"
              role="menuitem"
              class="row"
              [attr.data-menu-row]="index"
              [class.active]="cursor.active() === index"
              [class.danger]="row.item.danger"
              [disabled]="row.item.disabled"
              [attr.title]="row.item.title ?? null"
              [attr.aria-haspopup]="withChildren(row.item) ? 'menu' : null"
              [attr.aria-expanded]="withChildren(row.item) ? cursor.openIndex() === index : null"
              (mouseenter)="cursor.hover(index)"
              (click)="cursor.choose(index)"
            >
              @if (row.item.icon) {
                <app-icon [name]="row.item.icon" [size]="14" />
              } @else {
                <span class="icon-space"></span>
              }
              <span class="label">
                @if (row.prefix) {
                  <span class="prefix">{{ row.prefix }}</span>
                }
                {{ row.item.label }}
              </span>
              @if (withChildren(row.item) && cursor.query() === '') {
                <app-icon class="arrow" name="chevron-right" [size]="12" />
              }
              @if (row.item.hint) {
                <span class="hint">{{ row.item.hint }}</span>
              }
            </button>
          }
        }
      </div>
      @if (cursor.submenu().length > 0) {
        <div #sub class="menu submenu" role="menu">
          @for (child of cursor.submenu(); track $index; let index = $index) {
            @if (child.divider) {
              <div class="divider" role="separator"></div>
            } @else {
              <button
                type="button"
                role="menuitem"
                class="row"
                [attr.data-menu-sub-row]="index"
                [class.active]="cursor.subActive() === index"
                [class.danger]="child.danger"
                [disabled]="child.disabled"
                [attr.title]="child.title ?? null"
                (mouseenter)="cursor.hoverChild(index)"
                (click)="cursor.chooseChild(index)"
              >
                @if (child.icon) {
                  <app-icon [name]="child.icon" [size]="14" />
                } @else {
                  <span class="icon-space"></span>
                }
                <span class="label">{{ child.label }}</span>
                @if (child.hint) {
                  <span class="hint">{{ child.hint }}</span>
                }
              </button>
            }
          }
        </div>
      }
    }
  `,
  styles: `
    .backdrop {
      position: fixed;
      inset: 0;
      z-index: 900;
    }
    .menu {
      position: fixed;
      z-index: 901;
      box-sizing: border-box;
      min-width: 190px;
      max-width: 240px;
      padding: 4px;
      overflow-y: auto;
      border: 1px solid var(--border);
      border-radius: var(--radius-md);
      background: var(--elev-2);
      box-shadow: var(--shadow-md);
      font-size: 12px;
    }
    .header {
      display: flex;
      align-items: flex-start;
      gap: 6px;
      padding: 4px 6px 6px;
      border-bottom: 1px solid var(--border);
      margin-bottom: 4px;
      color: var(--text-muted);
    }
    .header-text {
      min-width: 0;
    }
    .header-title {
      color: var(--text);
      font-weight: 600;
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
    .header-detail {
      font-size: 11px;
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
    .query {
      display: flex;
      align-items: center;
      gap: 6px;
      padding: 4px 6px;
      color: var(--text-muted);
    }
    .query-text {
      flex: 1;
      color: var(--text);
    }
    .empty {
      padding: 6px;
      color: var(--text-faint);
    }
    .divider {
      height: 1px;
      margin: 4px 2px;
      background: var(--border);
    }
    .row {
      display: flex;
      align-items: center;
      gap: 8px;
      width: 100%;
      padding: 5px 6px;
      border: 0;
      border-radius: var(--radius-sm);
      background: none;
      color: var(--text);
      font: inherit;
      text-align: left;
      cursor: pointer;
    }
    .row.active {
      background: var(--state-hover);
    }
    .row.danger {
      color: var(--danger);
    }
    .row:disabled {
      color: var(--text-faint);
      cursor: default;
    }
    .icon-space {
      width: 14px;
      flex: none;
    }
    .label {
      flex: 1;
      min-width: 0;
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
    .prefix {
      color: var(--text-muted);
    }
    .hint {
      flex: none;
      color: var(--text-faint);
      font-size: 11px;
    }
  `,
})
export class ContextMenu {
  protected readonly menu = inject(ContextMenuService);
  protected readonly i18n = inject(I18nService);
  protected readonly cursor = new MenuCursor(
    () => this.menu.state()?.items ?? [],
    () => this.menu.close(),
  );
  private readonly panel = viewChild<ElementRef<HTMLElement>>('panel');
  private readonly sub = viewChild<ElementRef<HTMLElement>>('sub');

  constructor() {
    // Each opening starts clean.
    effect(() => {
      this.menu.state();
      untracked(() => this.cursor.reset());
    });

    // Capture on the window: the menu hears its keys before any field or shortcut.
    const onKey = (event: KeyboardEvent) => {
      if (this.menu.state() === null || !this.cursor.key(event)) return;
      event.preventDefault();
      event.stopPropagation();
    };
    const view = inject(ElementRef).nativeElement.ownerDocument.defaultView as Window;
    view.addEventListener('keydown', onKey, true);
    inject(DestroyRef).onDestroy(() => view.removeEventListener('keydown', onKey, true));

    afterRenderEffect(() => {
      const state = this.menu.state();
      this.cursor.rows();
      const active = this.cursor.active();
      const openIndex = this.cursor.openIndex();
      const subActive = this.cursor.subActive();
      const panel = this.panel()?.nativeElement;
      if (!state || !panel) return;
      const viewport = { width: view.innerWidth, height: view.innerHeight };
      panel.style.maxHeight = '';
      const size = { width: panel.offsetWidth, height: panel.offsetHeight };
      apply(panel, placeMenu(state.x, state.y, size, viewport));

      const sub = this.sub()?.nativeElement;
      if (sub && openIndex >= 0) {
        sub.style.maxHeight = '';
        const menuBox = panel.getBoundingClientRect();
        const row = panel.querySelector(`[data-menu-row="${openIndex}"]`);
        const rowTop = row ? row.getBoundingClientRect().top : menuBox.top;
        apply(sub, placeSubmenu(menuBox, rowTop, { width: sub.offsetWidth, height: sub.offsetHeight }, viewport));
        sub.querySelector(`[data-menu-sub-row="${subActive}"]`)?.scrollIntoView?.({ block: 'nearest' });
      }
      panel.querySelector(`[data-menu-row="${active}"]`)?.scrollIntoView?.({ block: 'nearest' });
    });
  }

  protected withChildren(item: Parameters<typeof hasChildren>[0]): boolean {
    return hasChildren(item);
  }

  protected backdropMenu(event: MouseEvent): void {
    event.preventDefault();
    this.menu.close();
  }
}

// The settings' modules tab: the installed modules with their switches, what each asks for, and its removal.
import { ChangeDetectionStrategy, Component, inject, signal } from '@angular/core';
import type { ModuleItem } from '../core/commands';
import { Icon } from '../core/controls/icon';
import { Toggle } from '../core/controls/toggle';
import { DialogService } from '../core/dialogs/dialog-service';
import { Button } from '../core/forms/button';
import { I18nService } from '../core/i18n/i18n.service';
import { ToastCenter } from '../core/toasts/toast-center';
import { ModuleCatalog } from './module-catalog';
import { shownDescription } from './module-description';
import { ModuleGuide, ModuleGuideDialog } from './module-guide';

@Component({
  selector: 'app-module-settings',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon, Toggle, Button, ModuleGuideDialog],
  template: `
    <p class="note">{{ t('intro') }}</p>
    <div class="actions">
      <app-button variant="ghost" data-testid="modules-open-folder" (click)="catalog.openFolder()">
        <app-icon name="folder-open" [size]="14" /> {{ t('openFolder') }}
      </app-button>
      <app-button
        variant="ghost"
        data-testid="modules-refresh"
        [loading]="catalog.loading()"
        (click)="catalog.refresh()"
      >
        <app-icon name="refresh-cw" [size]="14" /> {{ t('refresh') }}
      </app-button>
      <app-button variant="ghost" data-testid="modules-guide" (click)="guide.open()">
        <app-icon name="file-text" [size]="14" /> {{ t('guide') }}
      </app-button>
    </div>
    @if (guide.opened()) {
      <app-module-guide />
    }
    @if (catalog.error(); as error) {
      <p class="error" role="alert" data-testid="modules-error">{{ error }}</p>
    }
    @for (item of catalog.modules(); track item.slug) {
      <div class="row" data-testid="module-row" [attr.data-module]="item.slug">
        <div class="row-text">
          <span class="row-name">
            {{ item.name }} <span class="version data">{{ item.version }}</span>
          </span>
          @if (item.error) {
            <span class="error" data-testid="module-error">{{ item.error }}</span>
          } @else {
            @if (description(item); as description) {
              <span class="row-desc" data-testid="module-description">{{ description }}</span>
            }
            <span class="row-desc" data-testid="module-permissions">
              {{
                item.permissions.length ? t('permissions', { list: item.permissions.join(', ') }) : t('noPermission')
              }}
            </span>
          }
        </div>
        <app-toggle
          data-testid="module-enabled"
          [ariaLabel]="t('enable', { name: item.name })"
          [checked]="item.enabled && !item.error"
          [attr.inert]="item.error ? '' : null"
          (checkedChange)="setEnabled(item, $event)"
        />
        <app-button
          variant="ghost"
          [iconOnly]="true"
          data-testid="module-delete"
          [attr.aria-label]="t('delete', { name: item.name })"
          [attr.title]="t('delete', { name: item.name })"
          (click)="remove(item)"
        >
          <app-icon name="trash" [size]="14" />
        </app-button>
      </div>
    } @empty {
      @if (!catalog.loading()) {
        <p class="note" data-testid="modules-none">{{ t('none') }}</p>
      }
    }
    @if (failure(); as failure) {
      <p class="error" role="alert" data-testid="modules-failure">{{ failure }}</p>
    }
  `,
  styles: `
    :host {
      display: block;
    }
    .actions {
      display: flex;
      gap: var(--space-sm);
      margin-bottom: var(--space-sm);
    }
    .row {
      display: flex;
      align-items: center;
      gap: var(--space-md);
      padding: var(--space-sm) 0;
      border-bottom: 1px solid var(--border);
    }
    .row-text {
      display: flex;
      flex: 1;
      flex-direction: column;
      gap: 2px;
      min-width: 0;
    }
    .row-name {
      font-weight: 600;
    }
    .row-desc,
    .note,
    .version {
      color: var(--text-muted);
      font-size: 12px;
    }
    .error {
      margin: 0;
      color: var(--danger);
      font-size: 12px;
      word-break: break-word;
    }
  `,
})
export class ModuleSettings {
  protected readonly catalog = inject(ModuleCatalog);
  protected readonly guide = inject(ModuleGuide);
  readonly #i18n = inject(I18nService);
  readonly #dialogs = inject(DialogService);
  readonly #toasts = inject(ToastCenter);
  protected readonly failure = signal<string | null>(null);

  constructor() {
    // The tab lists afresh whenever it is shown.
    void this.catalog.refresh();
  }

  protected t(key: string, params?: Record<string, string>): string {
    return this.#i18n.t(`modules.settings.${key}`, params);
  }

  protected description(item: ModuleItem): string | null {
    return shownDescription(item, (key) => this.#i18n.t(key));
  }

  protected async setEnabled(item: ModuleItem, enabled: boolean): Promise<void> {
    this.failure.set(null);
    try {
      await this.catalog.setEnabled(item.slug, enabled);
    } catch (error) {
      this.failure.set(this.#i18n.errorText(error));
      await this.catalog.refresh();
    }
  }

  protected async remove(item: ModuleItem): Promise<void> {
    this.failure.set(null);
    const typed = await this.#dialogs.prompt({
      title: this.t('deleteTitle', { name: item.name }),
      message: this.t('deleteMessage', { name: item.name }),
      placeholder: item.name,
      confirmLabel: this.t('deleteButton'),
      danger: true,
    });
    if (typed === null || typed.trim() !== item.name) return;
    try {
      await this.catalog.delete(item.slug);
      this.#toasts.success(this.t('deleted'), { detail: item.name });
    } catch (error) {
      this.failure.set(this.#i18n.errorText(error));
    }
  }
}

// Choosing how a server is shown in lists: an icon of the set, or a logo made from an image file, or neither (the
// name's initial). Works on copies; nothing changes until "Enregistrer".
import { ChangeDetectionStrategy, Component, effect, inject, input, output, signal } from '@angular/core';
import { IconPicker } from '../core/controls/icon-picker';
import { Button } from '../core/forms/button';
import { Modal } from '../core/forms/modal';
import { I18nService } from '../core/i18n/i18n.service';
import { LogoCrop } from './logo-crop';
import { LOGO_ACCEPT } from './logo-frame';
import { ServerBadge } from './server-badge';

export interface BadgeValue {
  readonly icon: string | null;
  readonly logo: string | null;
}

/** Offered before any search. */
export const BADGE_ICON_STARTERS: readonly string[] = [
  'server',
  'database',
  'monitor',
  'terminal',
  'rocket',
  'webhook',
  'shield-check',
  'lock',
  'key',
  'logs',
  'layout-grid',
  'sparkles',
];

@Component({
  selector: 'app-server-badge-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Modal, Button, IconPicker, ServerBadge, LogoCrop],
  template: `
    <app-modal
      class="badge-dialog"
      size="md"
      data-testid="badge-dialog"
      [title]="t('title')"
      [subtitle]="t('subtitle')"
      (closed)="closed.emit()"
    >
      <div class="preview">
        <app-server-badge [name]="name()" [icon]="icon()" [logo]="logo()" [size]="36" />
        <div class="preview-text">
          <strong>{{ name().trim() || t('unnamed') }}</strong>
          <span class="muted" data-testid="badge-preview-text">{{ t(hasBadge() ? 'previewSet' : 'previewNone') }}</span>
        </div>
        @if (hasBadge()) {
          <app-button variant="ghost" data-testid="badge-clear" (click)="clearAll()">{{ t('clearAll') }}</app-button>
        }
      </div>

      <section class="part">
        <span class="caption">{{ t('logo') }}</span>
        <div class="row">
          <app-button variant="ghost" data-testid="badge-import" (click)="picker.click()">
            {{ t(logo() ? 'changeImage' : 'importImage') }}
          </app-button>
          @if (logo() && source()) {
            <app-button variant="ghost" data-testid="badge-recrop" (click)="cropping.set(true)">{{
              t('recrop')
            }}</app-button>
          }
          @if (logo()) {
            <app-button variant="ghost" data-testid="badge-remove-logo" (click)="removeLogo()">{{
              t('removeLogo')
            }}</app-button>
          }
          <!-- Out of sight but not hidden: the button above opens it. -->
          <input
            #picker
            class="file"
            tabindex="-1"
            aria-hidden="true"
            type="file"
            data-testid="badge-file"
            [accept]="accept"
            (change)="chosen(picker)"
          />
        </div>
        <p class="muted hint">{{ t('logoHint') }}</p>
      </section>

      <app-icon-picker
        testId="badge-icon"
        noneTestId="badge-no-icon"
        [starters]="starters"
        [chosen]="icon()"
        [caption]="t('icon')"
        [searchLabel]="t('searchIcon')"
        [noneText]="t('noIcon')"
        (picked)="pickIcon($event)"
      />

      <div modal-foot class="actions">
        <app-button variant="ghost" (click)="closed.emit()">{{ i18n.t('common.buttons.cancel') }}</app-button>
        <app-button data-testid="badge-save" (click)="save()">{{ i18n.t('common.buttons.save') }}</app-button>
      </div>
    </app-modal>
    @if (cropping() && source(); as file) {
      <app-logo-crop [file]="file" (applied)="cropped($event)" (closed)="cropping.set(false)" />
    }
  `,
  styles: `
    .badge-dialog {
      --modal-z: 114;
    }
    .preview {
      display: flex;
      align-items: center;
      gap: var(--space-sm);
      margin-bottom: var(--space-sm);
    }
    .preview-text {
      display: flex;
      flex: 1;
      flex-direction: column;
      min-width: 0;
    }
    .part {
      display: flex;
      flex-direction: column;
      gap: var(--space-2xs);
      margin-bottom: var(--space-sm);
    }
    .caption {
      color: var(--text-muted);
      font-size: 12px;
      font-weight: 500;
    }
    .row {
      position: relative;
      display: flex;
      flex-wrap: wrap;
      gap: var(--space-xs);
    }
    .file {
      position: absolute;
      width: 1px;
      height: 1px;
      overflow: hidden;
      clip-path: inset(50%);
      opacity: 0;
    }
    .muted {
      color: var(--text-muted);
      font-size: 12px;
    }
    .hint {
      margin: 0;
    }
    .actions {
      display: flex;
      justify-content: flex-end;
      gap: var(--space-xs);
    }
  `,
})
export class ServerBadgeDialog {
  readonly name = input('');
  readonly iconIn = input<string | null | undefined>(null, { alias: 'icon' });
  readonly logoIn = input<string | null | undefined>(null, { alias: 'logo' });
  readonly applied = output<BadgeValue>();
  readonly closed = output<void>();

  protected readonly i18n = inject(I18nService);
  protected readonly starters = BADGE_ICON_STARTERS;
  protected readonly accept = LOGO_ACCEPT;
  protected readonly icon = signal<string | null>(null);
  protected readonly logo = signal<string | null>(null);
  /** The file chosen in this dialog, kept to crop it again. */
  protected readonly source = signal<File | null>(null);
  protected readonly cropping = signal(false);

  constructor() {
    effect(() => this.icon.set(this.iconIn() ?? null));
    effect(() => this.logo.set(this.logoIn() ?? null));
  }

  protected t(key: string): string {
    return this.i18n.t(`badge.${key}`);
  }

  protected hasBadge(): boolean {
    return this.icon() !== null || this.logo() !== null;
  }

  protected clearAll(): void {
    this.icon.set(null);
    this.logo.set(null);
  }

  protected chosen(picker: HTMLInputElement): void {
    const file = picker.files?.[0] ?? null;
    // The same file chosen again must still open the crop.
    picker.value = '';
    if (!file) return;
    this.source.set(file);
    this.cropping.set(true);
  }

  protected cropped(logo: string): void {
    this.logo.set(logo);
    this.icon.set(null);
    this.cropping.set(false);
  }

  protected removeLogo(): void {
    this.logo.set(null);
    this.source.set(null);
  }

  /** Choosing an icon drops the logo; the chosen one clicked again clears it. */
  protected pickIcon(name: string): void {
    if (this.icon() === name) {
      this.icon.set(null);
      return;
    }
    this.icon.set(name);
    this.logo.set(null);
  }

  protected save(): void {
    this.applied.emit({ icon: this.icon(), logo: this.logo() });
  }
}

// The button that shows a server's badge and opens the badge dialog; the dialog's answer is passed on as is.
import { ChangeDetectionStrategy, Component, inject, input, output, signal } from '@angular/core';
import { I18nService } from '../core/i18n/i18n.service';
import { LoadFailure } from '../core/toasts/load-failure';
import { ServerBadge } from './server-badge';
import { ServerBadgeDialog, type BadgeValue } from './server-badge-dialog';

@Component({
  selector: 'app-badge-button',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ServerBadge, ServerBadgeDialog, LoadFailure],
  template: `
    <button
      type="button"
      class="badge-button"
      data-testid="badge-button"
      [attr.aria-label]="i18n.t('badge.chooseAria')"
      [title]="i18n.t('badge.chooseAria')"
      (click)="open.set(true)"
    >
      <app-server-badge [name]="name()" [icon]="icon()" [logo]="logo()" [size]="22" />
      <span>{{ i18n.t('badge.choose') }}</span>
    </button>
    <!-- The dialog and its logo cropper come in their own chunk, fetched once the window is idle. -->
    @defer (when open(); prefetch on idle) {
      @if (open()) {
        <app-server-badge-dialog
          [name]="name()"
          [icon]="icon()"
          [logo]="logo()"
          (applied)="apply($event)"
          (closed)="open.set(false)"
        />
      }
    } @error {
      <app-load-failure [wanted]="open()" (dismiss)="open.set(false)" />
    }
  `,
  styles: `
    .badge-button {
      display: inline-flex;
      align-items: center;
      align-self: flex-start;
      gap: var(--space-xs);
      padding: 3px var(--space-sm) 3px 3px;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: transparent;
      color: var(--text);
      font: inherit;
      cursor: pointer;
    }
    .badge-button:hover {
      background: var(--surface-hover);
    }
  `,
})
export class BadgeButton {
  readonly name = input('');
  readonly icon = input<string | null | undefined>(null);
  readonly logo = input<string | null | undefined>(null);
  readonly changed = output<BadgeValue>();

  protected readonly i18n = inject(I18nService);
  protected readonly open = signal(false);

  protected apply(badge: BadgeValue): void {
    this.open.set(false);
    this.changed.emit(badge);
  }
}

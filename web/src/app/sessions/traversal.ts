// The crossing shown while a connection is being made, with the way back.
import { ChangeDetectionStrategy, Component, inject, input, output } from '@angular/core';
import { I18nService } from '../core/i18n/i18n.service';

@Component({
  selector: 'app-traversal',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    @if (active()) {
      <div class="crossing" data-testid="traversal" [class.landed]="landed()">
        @if (landed()) {
          <p class="title">{{ i18n.t('connect.crossing.landed') }}</p>
        } @else {
          <p class="title">
            {{ i18n.t('connect.crossing.title') }}<span class="dots" aria-hidden="true"><i></i><i></i><i></i></span>
          </p>
          <p class="destination" data-testid="traversal-destination">{{ destination() }}</p>
          @if (cancellable()) {
            <button type="button" class="cancel" data-testid="traversal-cancel" (click)="cancel.emit()">
              {{ i18n.t('common.buttons.cancel') }}
            </button>
          }
        }
      </div>
    }
  `,
  styles: `
    .crossing {
      display: flex;
      flex-direction: column;
      align-items: center;
      gap: var(--space-sm);
      padding: var(--space-xl) var(--space-lg);
      text-align: center;
    }
    .title {
      margin: 0;
      font-size: 18px;
      font-weight: 700;
    }
    .destination {
      margin: 0;
      color: var(--text-muted);
      font-family: var(--font-mono);
      overflow-wrap: anywhere;
    }
    .dots i {
      display: inline-block;
      width: 4px;
      height: 4px;
      margin-left: 3px;
      border-radius: 50%;
      background: currentColor;
      animation: blink 1.2s infinite both;
    }
    .dots i:nth-child(2) {
      animation-delay: 0.2s;
    }
    .dots i:nth-child(3) {
      animation-delay: 0.4s;
    }
    .cancel {
      padding: 5px var(--space-md);
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: transparent;
      color: var(--text);
      font: inherit;
      cursor: pointer;
    }
    @keyframes blink {
      0%,
      80%,
      100% {
        opacity: 0.2;
      }
      40% {
        opacity: 1;
      }
    }
    @media (prefers-reduced-motion: reduce) {
      .dots i {
        animation: none;
      }
    }
  `,
})
export class Traversal {
  protected readonly i18n = inject(I18nService);
  readonly active = input(false);
  /** Whether there is an attempt to cancel; without one the way back is not offered. */
  readonly cancellable = input(true);
  readonly landed = input(false);
  readonly destination = input('');
  readonly cancel = output<void>();
}

// The leave question: what was done on the server during the visit, then "Rester" or "Débarquer".
import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { Button } from '../core/forms/button';
import { Modal } from '../core/forms/modal';
import { I18nService } from '../core/i18n/i18n.service';
import { LeaveConfirmation } from './leave-confirmation';

@Component({
  selector: 'app-session-recap',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Modal, Button],
  template: `
    @if (leave.state(); as question) {
      <app-modal
        [title]="i18n.t('leave.title', { host: question.host })"
        data-testid="session-recap"
        (closed)="leave.settle(false)"
      >
        <p class="address">{{ question.address }}{{ question.prod ? ' · PROD' : '' }}</p>
        <ul class="lines">
          @for (line of question.lines; track line.kind) {
            <li [attr.data-tone]="line.tone">
              <span class="dot" aria-hidden="true"></span>
              <span>{{ line.text }}</span>
              <span class="where">{{ line.where }}</span>
            </li>
          }
        </ul>
        <div modal-foot class="actions">
          <app-button variant="ghost" (click)="leave.settle(false)">{{ i18n.t('leave.stay') }}</app-button>
          <app-button variant="danger-solid" data-testid="recap-leave" (click)="leave.settle(true)">{{
            i18n.t('leave.go')
          }}</app-button>
        </div>
      </app-modal>
    }
  `,
  styles: `
    .address {
      margin: 0 0 var(--space-sm);
      color: var(--text-muted);
      font-family: var(--font-mono);
    }
    .lines {
      display: flex;
      flex-direction: column;
      gap: var(--space-2xs);
      margin: 0;
      padding: 0;
      list-style: none;
    }
    li {
      display: flex;
      align-items: center;
      gap: var(--space-xs);
    }
    .dot {
      width: 8px;
      height: 8px;
      border-radius: 50%;
      background: var(--accent);
    }
    [data-tone='ok'] .dot {
      background: var(--success);
    }
    [data-tone='warn'] .dot {
      background: var(--warning);
    }
    [data-tone='err'] .dot {
      background: var(--danger);
    }
    .where {
      margin-left: auto;
      color: var(--text-faint);
      font-family: var(--font-mono);
      font-size: 12px;
    }
    .actions {
      display: flex;
      justify-content: flex-end;
      gap: var(--space-xs);
    }
  `,
})
export class SessionRecap {
  protected readonly leave = inject(LeaveConfirmation);
  protected readonly i18n = inject(I18nService);
}

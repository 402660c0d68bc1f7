// The per-server options of the connect form: the key file, the environment and guard markers; and the updater's state.
import { ChangeDetectionStrategy, Component, computed, inject, input, model } from '@angular/core';
import { Button } from '../core/forms/button';
import { I18nService } from '../core/i18n/i18n.service';
import { TextField } from '../core/forms/text-field';
import { UpdateService, downloadPercent } from '../core/updates/update.service';
import { ServerMarkerChoices } from './server-marker-choices';

@Component({
  selector: 'app-advanced-options',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [TextField, ServerMarkerChoices, Button],
  template: `
    @if (showKeyField()) {
      <section class="group">
        <h3 class="heading">{{ i18n.t('advanced.authentication') }}</h3>
        <app-text-field
          placeholder="~/.ssh/id_ed25519"
          [label]="i18n.t('advanced.keyPath')"
          [hint]="i18n.t('advanced.keyPathHint')"
          [(value)]="keyPath"
        />
      </section>
    }
    <section class="group">
      <h3 class="heading">{{ i18n.t('advanced.thisServer') }}</h3>
      <app-server-marker-choices [(environment)]="environment" [(protection)]="protection" />
    </section>
    <section class="group">
      <h3 class="heading">{{ i18n.t('advanced.application') }}</h3>
      <div class="update">
        <span class="update-line" data-testid="advanced-update">{{ updateLine() }}</span>
        @if (updates.updateAvailable()) {
          <app-button data-testid="advanced-update-install" [disabled]="updates.busy()" (click)="updates.install()">
            {{ i18n.t('advanced.update.install') }}
          </app-button>
        } @else {
          <app-button
            variant="ghost"
            data-testid="advanced-update-check"
            [disabled]="updates.busy()"
            [loading]="updates.status().kind === 'checking'"
            (click)="updates.checkForUpdates()"
          >
            {{ i18n.t('advanced.update.check') }}
          </app-button>
        }
      </div>
      @if (updates.status().kind === 'downloading') {
        <progress class="bar" max="100" [value]="percent()"></progress>
      }
      <p class="note">{{ i18n.t('advanced.update.note') }}</p>
    </section>
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      gap: var(--space-md);
    }
    .group {
      display: flex;
      flex-direction: column;
      gap: var(--space-xs);
    }
    .update {
      display: flex;
      align-items: center;
      justify-content: space-between;
      gap: var(--space-sm);
    }
    .bar {
      width: 100%;
    }
    .note {
      margin: 0;
      color: var(--text-faint);
      font-size: 12px;
    }
    .heading {
      margin: 0;
      font-size: 12px;
      font-weight: 700;
      letter-spacing: 0.04em;
      text-transform: uppercase;
      color: var(--text-faint);
    }
  `,
})
export class AdvancedOptions {
  protected readonly i18n = inject(I18nService);
  readonly showKeyField = input(false);
  readonly keyPath = model('');
  readonly environment = model<string | null>(null);
  readonly protection = model<string | null>(null);

  protected readonly updates = inject(UpdateService);
  protected readonly percent = computed(() => downloadPercent(this.updates.status()) ?? 0);
  protected readonly updateLine = computed(() => {
    const status = this.updates.status();
    const t = (key: string, params?: Record<string, string>) => this.i18n.t(`advanced.update.${key}`, params);
    return status.kind === 'available' ? t('available', { version: status.version }) : t(status.kind);
  });
}

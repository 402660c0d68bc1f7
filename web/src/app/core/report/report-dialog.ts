// The problem report form: what it is, where, a reply address; sent to the maker, or written as a mail when that fails.
import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { AppVersion } from '../app-version';
import { SegmentedControl, type SegmentOption } from '../controls/segmented-control';
import { Button } from '../forms/button';
import { Modal } from '../forms/modal';
import { TextField } from '../forms/text-field';
import { I18nService } from '../i18n/i18n.service';
import { OsLabel } from '../os-label';
import { ToastCenter } from '../toasts/toast-center';
import {
  DESCRIPTION_MAX,
  DETAILS_MAX,
  EMPTY_REPORT,
  ReportService,
  reportStamp,
  reportValid,
  type ReportForm,
  type ReportKind,
  type ReportZone,
} from './report.service';

const KINDS: readonly ReportKind[] = ['bug', 'idea', 'question'];
const ZONES: readonly ReportZone[] = ['explorer', 'tornel', 'settings', 'other'];

/** Shown while the report service is open; made anew each time, so closing resets the form. */
@Component({
  selector: 'app-report-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Modal, TextField, Button, SegmentedControl],
  template: `
    <app-modal
      size="md"
      icon="bug"
      data-testid="report-dialog"
      [title]="i18n.t('report.title')"
      [subtitle]="i18n.t('report.subtitle')"
      (closed)="reports.close()"
    >
      <!-- Only "Envoyer" and Ctrl+Enter send: Enter in a field must not post a report half written. -->
      <form class="fields" (submit)="$event.preventDefault()" (keydown)="keydown($event)">
        <h3 class="heading">{{ i18n.t('report.section') }}</h3>
        <app-segmented-control
          data-testid="report-kind"
          [ariaLabel]="i18n.t('report.section')"
          [options]="kinds()"
          [value]="form().kind"
          (valueChange)="chooseKind($event)"
        />
        <app-text-field
          data-testid="report-title"
          [label]="i18n.t('report.titleLabel')"
          [placeholder]="i18n.t('report.titlePlaceholder.' + form().kind)"
          [autofocus]="true"
          [value]="form().title"
          (valueChange)="set('title', $event)"
        />
        <label class="area">
          <span class="label">{{ i18n.t('report.description.' + form().kind) }}</span>
          <textarea
            data-testid="report-description"
            rows="4"
            [attr.maxlength]="descriptionMax"
            [value]="form().description"
            (input)="set('description', $any($event.target).value)"
          ></textarea>
        </label>
        @if (form().kind !== 'question') {
          @if (detailsOpen()) {
            <label class="area">
              <span class="label">{{ i18n.t('report.details.' + form().kind) }}</span>
              <textarea
                data-testid="report-details"
                rows="3"
                [attr.maxlength]="detailsMax"
                [value]="form().details"
                (input)="set('details', $any($event.target).value)"
              ></textarea>
            </label>
          } @else {
            <app-button variant="ghost" data-testid="report-add-details" (click)="detailsOpen.set(true)">
              {{ i18n.t('report.addDetails', { what: i18n.t('report.details.' + form().kind) }) }}
            </app-button>
          }
        }
        <h3 class="heading">{{ i18n.t('report.zone') }}</h3>
        <app-segmented-control
          data-testid="report-zone"
          [ariaLabel]="i18n.t('report.zone')"
          [options]="zones()"
          [value]="form().zone"
          (valueChange)="chooseZone($event)"
        />
        <h3 class="heading">{{ i18n.t('report.reply') }}</h3>
        <app-text-field
          data-testid="report-email"
          type="email"
          autocomplete="email"
          [label]="i18n.t('report.email')"
          [placeholder]="i18n.t('report.emailPlaceholder')"
          [hint]="i18n.t('report.emailHint')"
          [value]="form().email"
          (valueChange)="set('email', $event)"
        />
        @if (failure(); as text) {
          <p class="error" role="alert" data-testid="report-error">{{ text }}</p>
        }
        <div class="actions">
          @if (failure() === null) {
            <span class="stamp data" data-testid="report-stamp">{{ stamp() }}</span>
          } @else {
            <app-button variant="ghost" data-testid="report-mail" (click)="writeMail()">
              {{ i18n.t('report.fallback') }}
            </app-button>
          }
          <span class="spacer"></span>
          <app-button variant="ghost" data-testid="report-cancel" (click)="reports.close()">
            {{ i18n.t('common.buttons.cancel') }}
          </app-button>
          <app-button data-testid="report-send" [disabled]="!valid()" [loading]="sending()" (click)="send()">
            {{ i18n.t('report.send') }}
          </app-button>
        </div>
      </form>
    </app-modal>
  `,
  styles: `
    .fields {
      display: flex;
      flex-direction: column;
      gap: var(--space-sm);
    }
    .heading {
      margin: var(--space-xs) 0 0;
      color: var(--text-faint);
      font-size: 12px;
      font-weight: 700;
      letter-spacing: 0.04em;
      text-transform: uppercase;
    }
    .area {
      display: flex;
      flex-direction: column;
      gap: var(--space-2xs);
    }
    .label {
      color: var(--text-muted);
      font-size: 12px;
      font-weight: 500;
    }
    textarea {
      resize: vertical;
      padding: var(--space-xs);
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: var(--elev-1);
      color: var(--text);
      font: inherit;
    }
    .error {
      margin: 0;
      color: var(--danger);
      overflow-wrap: anywhere;
    }
    .actions {
      display: flex;
      align-items: center;
      gap: var(--space-xs);
    }
    .stamp {
      color: var(--text-faint);
      font-size: 11px;
    }
    .spacer {
      flex: 1;
    }
  `,
})
export class ReportDialog {
  protected readonly reports = inject(ReportService);
  protected readonly i18n = inject(I18nService);
  readonly #version = inject(AppVersion);
  readonly #os = inject(OsLabel);
  readonly #toasts = inject(ToastCenter);

  protected readonly descriptionMax = DESCRIPTION_MAX;
  protected readonly detailsMax = DETAILS_MAX;
  protected readonly form = signal<ReportForm>({ ...EMPTY_REPORT });
  protected readonly detailsOpen = signal(false);
  protected readonly sending = signal(false);
  protected readonly failure = signal<string | null>(null);
  protected readonly valid = computed(() => reportValid(this.form()));
  protected readonly stamp = computed(() => reportStamp(this.#version.current(), this.#os.text()));

  protected readonly kinds = computed<SegmentOption<ReportKind>[]>(() =>
    KINDS.map((kind) => ({ value: kind, label: this.i18n.t(`report.kind.${kind}`) })),
  );
  protected readonly zones = computed<SegmentOption<ReportZone>[]>(() =>
    ZONES.map((zone) => ({ value: zone, label: this.i18n.t(`report.zones.${zone}`) })),
  );

  protected set(field: 'title' | 'description' | 'details' | 'email', value: string): void {
    this.form.update((form) => ({ ...form, [field]: value }));
  }

  protected chooseKind(kind: ReportKind | undefined): void {
    if (!kind) return;
    // A question has no details: what was typed for them goes, so it is never sent.
    if (kind === 'question') this.detailsOpen.set(false);
    this.form.update((form) => ({ ...form, kind, details: kind === 'question' ? '' : form.details }));
  }

  protected chooseZone(zone: ReportZone | undefined): void {
    if (zone) this.form.update((form) => ({ ...form, zone }));
  }

  protected keydown(event: KeyboardEvent): void {
    if (event.key !== 'Enter' || !(event.ctrlKey || event.metaKey)) return;
    event.preventDefault();
    void this.send();
  }

  protected async send(): Promise<void> {
    if (!this.valid() || this.sending()) return;
    this.failure.set(null);
    this.sending.set(true);
    try {
      await this.reports.send(this.form(), this.#version.current());
      this.#toasts.success(this.i18n.t('report.sent'));
      this.reports.close();
    } catch (error) {
      this.failure.set(this.i18n.errorText(error));
    } finally {
      this.sending.set(false);
    }
  }

  protected writeMail(): void {
    void this.reports.writeMail(this.form(), this.#version.current(), this.#os.text());
  }
}

import { ChangeDetectionStrategy, Component, computed, effect, inject, signal } from '@angular/core';
import { Toggle } from '../controls/toggle';
import { Button } from '../forms/button';
import { Modal } from '../forms/modal';
import { TextField } from '../forms/text-field';
import { I18nService } from '../i18n/i18n.service';
import { DialogService } from './dialog-service';

/** Draws the dialog service's open question and answers it. */
@Component({
  selector: 'app-dialog-host',
  changeDetection: ChangeDetectionStrategy.OnPush,
  // Its questions come above the settings panel too (a module's removal asks there): it is never made inert.
  host: { 'data-modal-layer': '' },
  imports: [Modal, TextField, Toggle, Button],
  template: `
    @if (dialogs.state(); as dialog) {
      <app-modal
        class="dialog"
        [title]="dialog.title"
        [icon]="dialog.danger ? 'alert-triangle' : undefined"
        [tone]="dialog.danger ? 'danger' : 'accent'"
        (closed)="dialogs.settle(null)"
      >
        <form class="content" (submit)="$event.preventDefault(); submit()">
          @if (dialog.message) {
            <p class="message">{{ dialog.message }}</p>
          }
          @if (dialog.kind === 'prompt') {
            <app-text-field
              data-testid="dialog-name"
              [label]="i18n.t('common.name')"
              [placeholder]="dialog.placeholder"
              [autofocus]="true"
              [(value)]="text"
            />
          }
          @if (dialog.kind === 'confirm' && dialog.acknowledge) {
            <app-toggle [label]="dialog.acknowledge" [(checked)]="acknowledged" />
          }
          <div modal-foot>
            <app-button variant="ghost" (click)="dialogs.settle(null)">{{
              i18n.t('common.buttons.cancel')
            }}</app-button>
            <app-button
              type="submit"
              data-modal-default
              data-testid="dialog-confirm"
              [variant]="dialog.danger ? 'danger-solid' : 'primary'"
              [disabled]="!canSubmit()"
            >
              {{ dialog.confirmLabel }}
            </app-button>
          </div>
        </form>
      </app-modal>
    }
  `,
  styles: `
    .dialog {
      --modal-z: 112;
    }
    .content {
      display: flex;
      flex-direction: column;
      gap: var(--space-sm);
    }
    .message {
      margin: 0;
      color: var(--text-muted);
      white-space: pre-line;
      /* A host-key fingerprint is one long word: break it rather than cut it off. */
      overflow-wrap: anywhere;
    }
    [modal-foot] {
      margin-top: var(--space-xs);
    }
  `,
})
export class DialogHost {
  protected readonly dialogs = inject(DialogService);
  protected readonly i18n = inject(I18nService);
  protected readonly text = signal('');
  protected readonly acknowledged = signal(false);

  protected readonly canSubmit = computed(() => {
    const dialog = this.dialogs.state();
    if (!dialog) return false;
    if (dialog.kind === 'prompt') return this.text().trim() !== '';
    return dialog.acknowledge === undefined || this.acknowledged();
  });

  constructor() {
    // Each new question starts from its own initial value with the switch off.
    effect(() => {
      const dialog = this.dialogs.state();
      this.text.set(dialog?.kind === 'prompt' ? dialog.value : '');
      this.acknowledged.set(false);
    });
  }

  protected submit(): void {
    const dialog = this.dialogs.state();
    if (!dialog || !this.canSubmit()) return;
    this.dialogs.settle(dialog.kind === 'prompt' ? this.text().trim() : true);
  }
}

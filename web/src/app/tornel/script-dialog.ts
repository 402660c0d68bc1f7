// A new script's name and category, or the category a script moves to: the path it gets is shown as it is typed.
import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { Button } from '../core/forms/button';
import { Modal } from '../core/forms/modal';
import { TextField } from '../core/forms/text-field';
import type { TextParams } from '../core/i18n/dictionary';
import { I18nService } from '../core/i18n/i18n.service';
import { ROOT_GROUP } from './categories';
import { DIALOG_STYLES } from './panel-styles';
import { TornelScripts } from './tornel-scripts';

@Component({
  selector: 'app-tornel-script-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Modal, TextField, Button],
  template: `
    @if (scripts.dialog(); as open) {
      <app-modal
        size="sm"
        [icon]="open.mode === 'create' ? 'file' : 'folder'"
        data-testid="script-dialog"
        [title]="open.mode === 'create' ? t('newScript') : t('moveScript')"
        [subtitle]="open.mode === 'create' ? t('createSubtitle') : t('moveSubtitle', { name: open.name })"
        (closed)="scripts.closeDialog()"
      >
        <form class="fields" (submit)="$event.preventDefault(); scripts.confirmDialog()">
          @if (open.mode === 'create') {
            <app-text-field
              data-testid="script-name"
              [label]="t('fileName')"
              placeholder="backup"
              [hint]="t('fileNameHint')"
              [autofocus]="true"
              [value]="open.name"
              (valueChange)="setName($event)"
            />
          }
          <div class="chips" role="radiogroup" [attr.aria-label]="t('folder')">
            <span class="label">{{ t('folder') }}</span>
            @for (folder of scripts.offered(); track folder) {
              <button
                type="button"
                role="radio"
                class="chip"
                data-testid="script-folder"
                [attr.data-folder]="folder"
                [attr.aria-checked]="open.folder === folder"
                (click)="pick(folder)"
              >
                {{ folder === root ? t('atRoot') : folder }}
              </button>
            }
            @if (naming()) {
              <input
                class="chip-input"
                data-testid="script-new-folder"
                [attr.aria-label]="t('newFolder')"
                [placeholder]="t('newFolderPlaceholder')"
                [value]="draft()"
                (input)="draft.set($any($event.target).value)"
                (keydown.enter)="$event.preventDefault(); addFolder()"
              />
              <button type="button" class="chip" data-testid="script-add-folder" (click)="addFolder()">
                {{ t('addFolder') }}
              </button>
            } @else {
              <button type="button" class="chip" data-testid="script-naming" (click)="naming.set(true)">
                + {{ t('newFolder') }}
              </button>
            }
          </div>
          @if (folderError(); as error) {
            <p class="error" role="alert">{{ error }}</p>
          }
          @if (scripts.target(); as path) {
            <p class="path" data-testid="script-target">
              <code>{{ path }}</code>
            </p>
          }
          @if (scripts.dialogFault(); as fault) {
            <p class="error" role="alert" data-testid="script-fault">{{ fault }}</p>
          }
          @if (open.mode === 'create') {
            <p class="note">
              @if (sftp()) {
                {{ t('createdWith') }} <code>755</code> <code>rwxr-xr-x</code> · shebang + set -euo pipefail
              } @else {
                {{ t('createdFtp') }}
              }
            </p>
          } @else if (scheduled()) {
            <p class="note">{{ t('moveKeepsTask') }}</p>
          }
          <div class="actions">
            <app-button variant="ghost" (click)="scripts.closeDialog()">{{ t('cancel') }}</app-button>
            <app-button
              data-testid="script-confirm"
              type="submit"
              [disabled]="scripts.dialogFault() !== null || open.busy"
              [loading]="open.busy"
            >
              {{ open.mode === 'create' ? t('createAndOpen') : t('moveConfirm') }}
            </app-button>
          </div>
        </form>
      </app-modal>
    }
  `,
  styles: [
    DIALOG_STYLES,
    `
      .chips {
        display: flex;
        flex-wrap: wrap;
        gap: 4px;
        align-items: center;
      }
      .label {
        width: 100%;
        font-size: 12px;
        color: var(--text-muted);
      }
      .chip {
        border: 1px solid var(--border);
        border-radius: 999px;
        padding: 2px 10px;
        background: var(--surface);
        color: inherit;
        cursor: pointer;
      }
      .chip[aria-checked='true'] {
        border-color: var(--accent);
        background: color-mix(in srgb, var(--accent) 18%, transparent);
      }
      .chip-input {
        width: 10em;
      }
      .path {
        margin: 0;
        color: var(--text-muted);
        font-size: 12px;
      }
      .actions {
        display: flex;
        justify-content: flex-end;
        gap: 8px;
      }
    `,
  ],
})
export class ScriptDialogView {
  protected readonly scripts = inject(TornelScripts);
  readonly #i18n = inject(I18nService);
  protected readonly root = ROOT_GROUP;
  protected readonly naming = signal(false);
  protected readonly draft = signal('');
  protected readonly folderError = signal<string | null>(null);
  protected readonly sftp = computed(() => this.scripts.canExecute());
  protected readonly scheduled = computed(() => this.scripts.hasTask(this.scripts.dialog()?.script?.path ?? ''));

  protected t(key: string, params?: TextParams): string {
    return this.#i18n.t(`tornel.manage.${key}`, params);
  }

  protected setName(name: string): void {
    const open = this.scripts.dialog();
    if (open) this.scripts.dialog.set({ ...open, name });
  }

  protected pick(folder: string): void {
    const open = this.scripts.dialog();
    if (open) this.scripts.dialog.set({ ...open, folder });
  }

  protected addFolder(): void {
    const fault = this.scripts.addFolder(this.draft());
    this.folderError.set(fault || null);
    if (fault === null) {
      this.naming.set(false);
      this.draft.set('');
    }
  }
}

// The window's one permissions dialog: it edits the mode of the entry the focused tab's permissions state holds and
// applies it with that tab's session (denied changes go through the privileged retry there).
import { ChangeDetectionStrategy, Component, computed, effect, inject, signal, untracked } from '@angular/core';
import { Alert } from '../../core/controls/alert';
import { Toggle } from '../../core/controls/toggle';
import { Button } from '../../core/forms/button';
import { Modal } from '../../core/forms/modal';
import { I18nService } from '../../core/i18n/i18n.service';
import { ToastCenter } from '../../core/toasts/toast-center';
import { TabSessions } from '../../sessions/tab-sessions';
import { shownName } from '../../core/shown-name';
import {
  CHANGEABLE_BITS,
  PERMISSION_BITS,
  PERMISSION_CLASSES,
  PERMISSION_PRESETS,
  applyPreset,
  hasPermission,
  octalText,
  symbolicText,
  togglePermission,
  type PermissionPreset,
} from './permission-bits';
import { PermissionsState } from './permissions-state';

@Component({
  selector: 'app-permissions-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Alert, Button, Modal, Toggle],
  host: { '(keydown.enter)': 'onEnter($event)' },
  template: `
    @if (target(); as current) {
      <app-modal
        class="permissions"
        data-testid="permissions-dialog"
        size="md"
        icon="lock"
        [title]="t('title')"
        [subtitle]="current.path"
        (closed)="close()"
      >
        <form class="content" (submit)="$event.preventDefault(); apply()">
          <p class="who">
            <strong class="name">{{ shownName(current.entry.name) }}</strong>
            <span class="owner">{{ ownerText() }}</span>
          </p>
          <div class="grid" role="group" [attr.aria-label]="t('title')">
            <span></span>
            @for (bit of bits; track bit.key) {
              <span class="column">{{ t('bits.' + bit.key) }}</span>
            }
            @for (row of classes; track row.key) {
              <span class="row-label">{{ t('classes.' + row.key) }}</span>
              @for (bit of bits; track bit.key) {
                <button
                  type="button"
                  class="bit"
                  [attr.data-testid]="'permissions-' + row.key + '-' + bit.key"
                  [class.on]="isOn(row.shift, bit.value)"
                  [attr.aria-pressed]="isOn(row.shift, bit.value)"
                  [attr.title]="t('bits.' + bit.key)"
                  [attr.aria-label]="t('toggle', { where: t('classes.' + row.key), what: t('bits.' + bit.key) })"
                  (click)="flip(row.shift, bit.value)"
                >
                  {{ isOn(row.shift, bit.value) ? bit.letter : '-' }}
                </button>
              }
            }
          </div>
          <div class="presets">
            @for (preset of presets; track preset) {
              <button
                type="button"
                class="preset"
                [attr.data-testid]="'permissions-preset-' + preset"
                [class.chosen]="octal() === preset"
                [attr.aria-pressed]="octal() === preset"
                [attr.title]="t('presets.p' + preset)"
                (click)="choose(preset)"
              >
                <span class="preset-code">{{ preset }}</span>
                <span class="preset-hint">{{ t('presets.p' + preset) }}</span>
              </button>
            }
          </div>
          @if (current.entry.isDir) {
            <div class="recursive">
              <app-toggle
                data-testid="permissions-recursive"
                [label]="t('recursive')"
                [ariaLabel]="t('recursiveLabel')"
                [(checked)]="recursive"
              />
              @if (recursive()) {
                <p class="hint">{{ t('recursiveHint') }}</p>
              }
            </div>
          }
          @if (error(); as text) {
            <app-alert variant="error" data-testid="permissions-error">{{ text }}</app-alert>
          }
          <div modal-foot class="foot">
            <code class="mode" data-testid="permissions-octal">{{ octal() }}</code>
            <code class="mode symbolic" data-testid="permissions-symbolic">{{ symbolic() }}</code>
            <span class="grow"></span>
            <app-button variant="ghost" (click)="close()">{{ t('cancel') }}</app-button>
            <app-button type="submit" data-testid="permissions-apply" [disabled]="!changed()" [loading]="applying()">
              {{ t('apply') }}
            </app-button>
          </div>
        </form>
      </app-modal>
    }
  `,
  styles: `
    .permissions {
      --modal-z: 110;
    }
    .content {
      display: flex;
      flex-direction: column;
      gap: var(--space-sm);
    }
    .who {
      display: flex;
      align-items: baseline;
      gap: var(--space-xs);
      margin: 0;
      min-width: 0;
    }
    .name {
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
    .owner {
      color: var(--text-muted);
      font-size: 12px;
      white-space: nowrap;
    }
    .grid {
      display: grid;
      grid-template-columns: auto repeat(3, 1fr);
      gap: var(--space-2xs) var(--space-xs);
      align-items: center;
    }
    .column {
      color: var(--text-muted);
      font-size: 11px;
      text-align: center;
    }
    .row-label {
      font-size: 12px;
    }
    .bit {
      height: 28px;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: transparent;
      color: var(--text-faint);
      font-family: var(--font-mono);
      font-size: 13px;
      cursor: pointer;
    }
    .bit.on {
      border-color: color-mix(in srgb, var(--accent) 50%, transparent);
      background: color-mix(in srgb, var(--accent) 16%, transparent);
      color: var(--accent);
      font-weight: 700;
    }
    .bit:focus-visible,
    .preset:focus-visible {
      outline: 2px solid var(--focus-ring);
      outline-offset: 1px;
    }
    .presets {
      display: grid;
      grid-template-columns: repeat(2, 1fr);
      gap: var(--space-2xs);
    }
    .preset {
      display: flex;
      flex-direction: column;
      align-items: flex-start;
      gap: 2px;
      padding: var(--space-2xs) var(--space-xs);
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: transparent;
      color: var(--text);
      font: inherit;
      text-align: left;
      cursor: pointer;
    }
    .preset:hover {
      background: var(--state-hover);
    }
    .preset.chosen {
      border-color: var(--accent);
      background: color-mix(in srgb, var(--accent) 12%, transparent);
    }
    .preset-code {
      font-family: var(--font-mono);
      font-weight: 700;
    }
    .preset-hint {
      color: var(--text-muted);
      font-size: 11px;
    }
    .recursive .hint {
      margin: var(--space-2xs) 0 0;
      color: var(--warning);
      font-size: 12px;
    }
    .foot {
      display: flex;
      align-items: center;
      gap: var(--space-xs);
    }
    .mode {
      font-family: var(--font-mono);
      font-size: 13px;
    }
    .symbolic {
      color: var(--text-muted);
    }
    .grow {
      flex: 1;
    }
  `,
})
export class PermissionsDialog {
  readonly #i18n = inject(I18nService);
  readonly #tabs = inject(TabSessions);
  readonly #toasts = inject(ToastCenter);

  protected readonly classes = PERMISSION_CLASSES;
  protected readonly shownName = shownName;
  protected readonly bits = PERMISSION_BITS;
  protected readonly presets = PERMISSION_PRESETS;

  /** The focused tab's permissions state, while that tab has a host. */
  readonly #state = computed(() => this.#tabs.focused()?.service(PermissionsState) ?? null);
  protected readonly target = computed(() => this.#state()?.state() ?? null);

  protected readonly mode = signal(0);
  protected readonly recursive = signal(false);
  protected readonly error = signal<string | null>(null);
  protected readonly applying = signal(false);

  protected readonly octal = computed(() => octalText(this.mode()));
  protected readonly symbolic = computed(() => {
    const target = this.target();
    return `${target?.entry.isDir ? 'd' : '-'}${symbolicText(this.mode())}`;
  });
  protected readonly changed = computed(() => {
    const target = this.target();
    return target !== null && (this.mode() & CHANGEABLE_BITS) !== ((target.entry.mode ?? 0) & CHANGEABLE_BITS);
  });
  protected readonly ownerText = computed(() => {
    const entry = this.target()?.entry;
    if (!entry?.owner) return this.t('unknownOwner');
    return entry.group ? `${entry.owner} · ${entry.group}` : entry.owner;
  });

  constructor() {
    // Each opening starts from the entry's own mode, not recursive, with no error.
    effect(() => {
      const target = this.target();
      untracked(() => {
        this.mode.set(target?.entry.mode ?? 0);
        this.recursive.set(false);
        this.error.set(null);
      });
    });
  }

  protected t(key: string, params?: Record<string, unknown>): string {
    return this.#i18n.t(`explorer.files.permissions.${key}`, params);
  }

  protected isOn(shift: number, value: number): boolean {
    return hasPermission(this.mode(), shift, value);
  }

  protected flip(shift: number, value: number): void {
    this.mode.update((mode) => togglePermission(mode, shift, value));
  }

  protected choose(preset: PermissionPreset): void {
    this.mode.update((mode) => applyPreset(mode, preset));
  }

  /** Enter applies from anywhere in the dialog but the foot's own buttons. */
  protected onEnter(event: Event): void {
    if (!this.target() || (event.target instanceof Element && event.target.closest('.foot'))) return;
    event.preventDefault();
    void this.apply();
  }

  protected close(): void {
    this.#state()?.close();
  }

  /** Runs the change with the tab that asked for it, even if another tab takes the focus meanwhile. */
  async apply(): Promise<void> {
    if (this.applying() || !this.changed()) return;
    const tab = this.#tabs.focused();
    const state = tab?.service(PermissionsState) ?? null;
    const remote = tab?.remote() ?? null;
    const target = state?.state() ?? null;
    if (!state || !remote || !target) return;

    const octal = this.octal();
    const recursive = target.entry.isDir && this.recursive();
    this.applying.set(true);
    this.error.set(null);
    try {
      await remote.chmod(target.path, octal, recursive);
    } catch (error) {
      // The dialog stays open with the reason, unless it was meanwhile closed or given another entry.
      if (this.#state() === state && state.state() === target) this.error.set(this.#i18n.errorText(error));
      return;
    } finally {
      this.applying.set(false);
    }
    this.#toasts.success(this.t('applied', { code: octal }), { detail: target.entry.name });
    if (state.state() === target) state.close();
    await remote.refresh();
  }
}

import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  afterNextRender,
  inject,
  input,
  output,
  viewChild,
} from '@angular/core';
import { Icon } from '../controls/icon';
import { I18nService } from '../i18n/i18n.service';
import { BackdropPress, inertOutside, trapTab } from './modal-focus';
import { ModalStack, type StackedModal } from './modal-stack';

export type ModalSize = 'sm' | 'md' | 'lg' | 'xl';

const MAX_WIDTH: Readonly<Record<ModalSize, number>> = { sm: 340, md: 460, lg: 640, xl: 880 };

let lastModalId = 0;

// Fields that take the focus when a modal opens: text fields, not hidden ones, check boxes or radio buttons.
const FIRST_FIELD =
  'input:not([type="hidden"]):not([type="checkbox"]):not([type="radio"]):not(:disabled), textarea:not(:disabled)';

// Without a field, the footer's default button takes the focus, so that Enter presses it.
const DEFAULT_BUTTON = '[data-modal-default] button:not(:disabled), button[data-modal-default]:not(:disabled)';

/** A dimmed backdrop and a framed dialog: header, body and a footer slot `[modal-foot]`. */
@Component({
  selector: 'app-modal',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon],
  template: `
    <div class="backdrop" (pointerdown)="backdropPress($event)" (click)="backdropClick($event)">
      <section
        #frame
        class="frame"
        tabindex="-1"
        aria-modal="true"
        [attr.role]="role()"
        [attr.aria-label]="label() ?? title() ?? null"
        [attr.aria-describedby]="subtitle() ? subtitleId : null"
        [style.max-width.px]="maxWidth()"
        (keydown)="trapTab($event)"
        (click)="$event.stopPropagation()"
      >
        @if (title() || icon() || dismissible()) {
          <header class="head">
            @if (icon(); as name) {
              <app-icon class="icon" [class.danger]="tone() === 'danger'" [name]="name" [size]="18" />
            }
            <div class="titles">
              @if (title(); as text) {
                <h2 class="title">{{ text }}</h2>
              }
              @if (subtitle(); as text) {
                <p class="subtitle" [id]="subtitleId">{{ text }}</p>
              }
            </div>
            @if (dismissible()) {
              <button
                type="button"
                class="close-button"
                [attr.aria-label]="i18n.t('common.buttons.close')"
                (click)="closed.emit()"
              >
                <app-icon name="x" [size]="16" />
              </button>
            }
          </header>
        }
        <div class="body" [class.padded]="padded()"><ng-content /></div>
        <div class="foot"><ng-content select="[modal-foot]" /></div>
      </section>
    </div>
  `,
  styles: `
    .backdrop {
      position: fixed;
      inset: 0;
      z-index: var(--modal-z, 100);
      display: grid;
      place-items: center;
      padding: var(--space-lg);
      background: rgb(0 0 0 / 0.45);
    }
    .frame {
      display: flex;
      flex-direction: column;
      width: 100%;
      max-height: 86vh;
      overflow: hidden;
      border: 1px solid var(--border);
      border-radius: var(--radius-lg);
      background: var(--elev-1);
      box-shadow: var(--shadow-md);
      outline: none;
    }
    .head {
      display: flex;
      align-items: flex-start;
      gap: var(--space-sm);
      padding: var(--space-md) var(--space-md) 0;
    }
    .icon {
      margin-top: 2px;
      color: var(--accent);
    }
    .icon.danger {
      color: var(--danger);
    }
    .titles {
      flex: 1;
      min-width: 0;
    }
    .title {
      margin: 0;
      font-size: 15px;
      font-weight: 700;
    }
    .subtitle {
      margin: 2px 0 0;
      color: var(--text-muted);
      font-size: 12px;
    }
    .body {
      overflow: auto;
    }
    .body.padded {
      padding: var(--space-md);
    }
    .foot {
      padding: 0 var(--space-md) var(--space-md);
    }
    .foot:empty {
      display: none;
    }
  `,
})
export class Modal {
  readonly title = input<string>();
  /** The accessible name, when it differs from the title shown. */
  readonly label = input<string>();
  readonly subtitle = input<string>();
  readonly icon = input<string>();
  readonly size = input<ModalSize>('sm');
  readonly role = input('dialog');
  readonly tone = input<'accent' | 'danger'>('accent');
  readonly dismissible = input(true);
  readonly padded = input(true);
  readonly closed = output<void>();

  protected readonly i18n = inject(I18nService);
  protected readonly subtitleId = `modal-subtitle-${++lastModalId}`;
  readonly #stack = inject(ModalStack);
  readonly #press = new BackdropPress();
  private readonly frame = viewChild.required<ElementRef<HTMLElement>>('frame');

  readonly #entry: StackedModal = {
    dismissible: () => this.dismissible(),
    dismiss: () => this.closed.emit(),
  };

  protected maxWidth(): number {
    return MAX_WIDTH[this.size()];
  }

  constructor() {
    const host = inject(ElementRef).nativeElement as HTMLElement;
    const document = host.ownerDocument;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const leave = this.#stack.push(this.#entry);
    let release = () => {};
    inject(DestroyRef).onDestroy(() => {
      leave();
      release();
      if (before?.isConnected) before.focus();
    });
    afterNextRender(() => {
      release = inertOutside(host);
      const frame = this.frame().nativeElement;
      if (frame.contains(document.activeElement)) return;
      const field = frame.querySelector<HTMLElement>(FIRST_FIELD) ?? frame.querySelector<HTMLElement>(DEFAULT_BUTTON);
      (field ?? frame).focus();
    });
  }

  protected backdropPress(event: PointerEvent): void {
    this.#press.press(event);
  }

  protected backdropClick(event: MouseEvent): void {
    if (this.#press.isBackdropClick(event) && this.dismissible()) this.closed.emit();
  }

  /** Tab and Shift+Tab go round inside the top modal. */
  protected trapTab(event: KeyboardEvent): void {
    if (this.#stack.isTop(this.#entry)) trapTab(this.frame().nativeElement, event);
  }
}

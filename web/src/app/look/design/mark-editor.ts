// The watermark's editor: shown or hidden, the user's own picture (chosen through the host's dialog, read whole by
// the back end) or the built-in mark, how a picture is drawn, its strength, size and, as a silhouette, its tint.
import { ChangeDetectionStrategy, Component, DOCUMENT, computed, inject, signal } from '@angular/core';
import { SegmentedControl } from '../../core/controls/segmented-control';
import { Slider } from '../../core/controls/slider';
import { I18nService } from '../../core/i18n/i18n.service';
import { AppearanceService } from '../appearance-service';
import { CustomThemeService, tokenColour } from '../custom-theme-service';
import { ThemeService } from '../theme-service';
import { ColorField } from './color-field';
import { MarkPictureReader } from './mark-picture';

const DEFAULT_OPACITY = 6;
const FIRST_PICTURE_OPACITY = 14;

@Component({
  selector: 'app-mark-editor',
  imports: [ColorField, SegmentedControl, Slider],
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <app-segmented-control
      [options]="shownOptions()"
      [value]="appearance.watermark() ? 'shown' : 'hidden'"
      (valueChange)="appearance.update({ watermark: $event === 'shown' })"
    />
    @if (appearance.watermark()) {
      <div class="picture">
        <div class="preview" data-mark="preview" [attr.aria-label]="t('markPreview')" role="img">
          @if (appearance.markImage(); as image) {
            <img alt="" [src]="image" />
          } @else {
            <span class="glyph"></span>
          }
        </div>
        <div class="actions">
          <button type="button" data-mark="choose" [disabled]="reading()" (click)="choose()">
            {{ appearance.markImage() === null ? t('markChoose') : t('markChange') }}
          </button>
          @if (appearance.markImage() !== null) {
            <button type="button" data-mark="glyph" (click)="removePicture()">{{ t('markGlyph') }}</button>
          }
        </div>
      </div>
      @if (problem(); as text) {
        <p class="hint failing" data-mark="problem" role="alert">{{ text }}</p>
      }
      @if (appearance.markImage() !== null) {
        <app-segmented-control
          [label]="t('markRender')"
          [options]="renderOptions()"
          [value]="appearance.markMode()"
          (valueChange)="appearance.update({ markMode: $any($event) })"
        />
      }
      <app-slider
        [ariaLabel]="t('markOpacity')"
        [min]="0"
        [max]="30"
        [value]="appearance.markOpacity()"
        [from]="t('markOpacity')"
        [display]="t('percent', { value: appearance.markOpacity() })"
        (valueChange)="appearance.update({ markOpacity: $event })"
      />
      <app-slider
        [ariaLabel]="t('markSize')"
        [min]="20"
        [max]="200"
        [step]="5"
        [value]="appearance.markSize()"
        [from]="t('markSize')"
        [display]="t('percent', { value: appearance.markSize() })"
        (valueChange)="appearance.update({ markSize: $event })"
      />
      @if (silhouette()) {
        <div class="tint">
          <app-color-field
            data-mark="tint"
            [ariaLabel]="t('markTint')"
            [value]="tint()"
            (valueChange)="appearance.update({ markColor: $event })"
          />
          <span>{{ t('markTint') }}</span>
          <button type="button" data-mark="auto" [disabled]="appearance.markColor() === null" (click)="clearTint()">
            {{ t('markTintAuto') }}
          </button>
        </div>
      }
      @if (appearance.panels() === 'opaque') {
        <p class="hint">{{ t('markOpaque') }}</p>
        <button type="button" data-mark="translucent" (click)="appearance.update({ panels: 'translucide' })">
          {{ t('markMakeTranslucent') }}
        </button>
      }
    } @else {
      <p class="hint">{{ t('markHidden') }}</p>
    }
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      gap: var(--space-sm);
    }
    .picture,
    .tint,
    .actions {
      display: flex;
      align-items: center;
      gap: var(--space-xs);
    }
    .actions {
      flex-wrap: wrap;
    }
    .preview {
      flex: none;
      width: 64px;
      height: 64px;
      display: grid;
      place-items: center;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: var(--elev-0);
    }
    .preview img {
      max-width: 56px;
      max-height: 56px;
    }
    .glyph {
      width: 48px;
      height: 48px;
      background: var(--mark-color, var(--text));
      -webkit-mask: var(--velmar-mark) center / contain no-repeat;
      mask: var(--velmar-mark) center / contain no-repeat;
    }
    .hint {
      color: var(--text-muted);
      font-size: 12px;
    }
    .hint.failing {
      color: var(--danger);
    }
    .tint span {
      flex: 1;
      font-size: 13px;
    }
    button {
      padding: 5px 10px;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: var(--elev-2);
      color: var(--text);
      cursor: pointer;
    }
    button:disabled {
      opacity: 0.6;
      cursor: default;
    }
  `,
})
export class MarkEditor {
  protected readonly appearance = inject(AppearanceService);
  readonly #i18n = inject(I18nService);
  readonly #document = inject(DOCUMENT);
  readonly #themes = inject(ThemeService);
  readonly #custom = inject(CustomThemeService);
  readonly #pictures = inject(MarkPictureReader);

  /** Why the last picture was not taken; it stays until a picture is read or the picture is removed. */
  protected readonly problem = signal<string | null>(null);
  protected readonly reading = signal(false);

  protected readonly shownOptions = computed(() => [
    { value: 'hidden', label: this.t('markHiddenChoice') },
    { value: 'shown', label: this.t('markShown') },
  ]);
  protected readonly renderOptions = computed(() => [
    { value: 'image', label: this.t('markRenders.image') },
    { value: 'silhouette', label: this.t('markRenders.silhouette') },
  ]);
  protected readonly silhouette = computed(
    () => this.appearance.markImage() === null || this.appearance.markMode() === 'silhouette',
  );
  /** The chosen tint, else the text colour in effect (white when it cannot be read as one). */
  protected readonly tint = computed(() => this.appearance.markColor() ?? this.#textColour());

  protected t(key: string, params?: Record<string, unknown>): string {
    return this.#i18n.t(`look.design.${key}`, params);
  }

  async choose(): Promise<void> {
    if (this.reading()) return;
    this.reading.set(true);
    try {
      const chosen = await this.#pictures.choose(this.t('markImages'));
      if (chosen.kind === 'cancelled') return;
      if (chosen.kind === 'too-large') return this.problem.set(this.t('markTooLarge'));
      if (chosen.kind === 'unreadable') return this.problem.set(this.t('markUnreadable'));
      const before = this.appearance.appearance();
      const firstPicture = before.markImage === null && before.markOpacity === DEFAULT_OPACITY;
      this.appearance.update({
        markImage: chosen.picture,
        markMode: 'image',
        watermark: true,
        ...(firstPicture ? { markOpacity: FIRST_PICTURE_OPACITY } : {}),
      });
      this.problem.set(null);
    } catch (error) {
      this.problem.set(this.#i18n.errorText(error));
    } finally {
      this.reading.set(false);
    }
  }

  protected removePicture(): void {
    this.appearance.update({ markImage: null });
    this.problem.set(null);
  }

  protected clearTint(): void {
    this.appearance.update({ markColor: null });
  }

  #textColour(): string {
    // Read again whenever the theme, the accent or the workshop's colours change.
    this.#themes.theme();
    this.#themes.accent();
    this.#custom.custom();
    return tokenColour(this.#document, 'text') ?? '#ffffff';
  }
}

// The background gradient: its tiles, its two colours (or the accent's), ready-made pairs, its strength, and for the
// free gradient the spots editor.
import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { SegmentedControl } from '../../core/controls/segmented-control';
import { Slider } from '../../core/controls/slider';
import { I18nService } from '../../core/i18n/i18n.service';
import { GRADIENTS } from '../appearance-rules';
import { AppearanceService } from '../appearance-service';
import { isHexColor } from '../look-checks';
import { ColorField } from './color-field';
import { SpotsEditor } from './spots-editor';

/** Ready-made colour pairs; the named ones are brand words, the others come from the dictionaries. */
export const GRADIENT_PRESETS: readonly { readonly id: string; readonly from: string; readonly to: string }[] = [
  { id: 'steel', from: '#5b7fa6', to: '#7da3cc' },
  { id: 'neon', from: '#e0559f', to: '#c19bff' },
  { id: 'sunset', from: '#f97316', to: '#facc15' },
  { id: 'lagoon', from: '#0ea5e9', to: '#22d3ee' },
  { id: 'night', from: '#7c3aed', to: '#2563eb' },
  { id: 'forest', from: '#059669', to: '#a3e635' },
];

@Component({
  selector: 'app-gradient-editor',
  imports: [ColorField, SegmentedControl, Slider, SpotsEditor],
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <app-segmented-control
      variant="chip"
      [options]="gradientOptions()"
      [value]="appearance.gradient()"
      (valueChange)="appearance.update({ gradient: $any($event) })"
    />
    @if (appearance.gradient() === 'libre') {
      <app-spots-editor />
    }
    @if (appearance.gradient() !== 'none') {
      <div class="colours">
        <app-color-field
          data-gradient="from"
          [ariaLabel]="t('colorFrom')"
          [value]="appearance.effectiveColors().from"
          (valueChange)="setColour('from', $event)"
        />
        <app-color-field
          data-gradient="to"
          [ariaLabel]="t('colorTo')"
          [value]="appearance.effectiveColors().to"
          (valueChange)="setColour('to', $event)"
        />
        <button
          type="button"
          class="follow"
          [disabled]="appearance.colors() === null"
          (click)="appearance.update({ colors: null })"
        >
          {{ appearance.colors() === null ? t('followsAccent') : t('followAccent') }}
        </button>
      </div>
      <div class="presets">
        @for (preset of presets; track preset.id) {
          <button
            type="button"
            class="preset"
            [attr.data-preset]="preset.id"
            [title]="t('presets.' + preset.id)"
            [attr.aria-label]="t('presets.' + preset.id)"
            [style.background]="'linear-gradient(135deg, ' + preset.from + ', ' + preset.to + ')'"
            (click)="appearance.update({ colors: { from: preset.from, to: preset.to } })"
          ></button>
        }
      </div>
      <app-slider
        [ariaLabel]="t('intensity')"
        [min]="0"
        [max]="100"
        [value]="appearance.intensity()"
        [from]="t('soft')"
        [display]="t('percent', { value: appearance.intensity() })"
        [to]="t('marked')"
        (valueChange)="appearance.update({ intensity: $event })"
      />
    }
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      gap: var(--space-sm);
    }
    .colours,
    .presets {
      display: flex;
      align-items: center;
      gap: 6px;
    }
    .follow {
      padding: 4px 10px;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: var(--elev-2);
      color: var(--text);
      cursor: pointer;
    }
    .preset {
      width: 28px;
      height: 20px;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      cursor: pointer;
    }
  `,
})
export class GradientEditor {
  protected readonly appearance = inject(AppearanceService);
  readonly #i18n = inject(I18nService);
  protected readonly presets = GRADIENT_PRESETS;

  protected readonly gradientOptions = computed(() =>
    GRADIENTS.map((gradient) => ({ value: gradient, label: this.t(`gradients.${gradient}`) })),
  );

  protected t(key: string, params?: Record<string, unknown>): string {
    return this.#i18n.t(`look.design.${key}`, params);
  }

  /** Changing one colour stores both: the gradient then stops following the accent. */
  protected setColour(end: 'from' | 'to', colour: string): void {
    if (!isHexColor(colour)) return;
    this.appearance.update({ colors: { ...this.appearance.effectiveColors(), [end]: colour } });
  }
}

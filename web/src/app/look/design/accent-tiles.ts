// The accents offered, each a tile with its mark on its plate: a radio group, one tab stop, arrows to move.
import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { moveRadio } from '../../core/controls/radio-keys';
import { I18nService } from '../../core/i18n/i18n.service';
import type { Accent } from '../accents';
import { VelmarMark } from '../mark/velmar-mark';
import { ThemeService } from '../theme-service';

@Component({
  selector: 'app-accent-tiles',
  imports: [VelmarMark],
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <span class="caption">{{ i18n.t('look.design.accent') }}</span>
    <div class="tiles" role="radiogroup" [attr.aria-label]="i18n.t('look.design.accent')">
      @for (accent of themes.visibleAccents(); track accent.value; let index = $index) {
        <button
          type="button"
          role="radio"
          class="tile"
          [attr.data-value]="accent.value"
          [attr.aria-checked]="accent.value === themes.accent()"
          [attr.tabindex]="accent.value === themes.accent() ? 0 : -1"
          (click)="themes.selectAccent(accent.value)"
          (keydown)="key($event, index)"
        >
          <app-velmar-mark plate [accent]="accent.value" />
          <span>{{ accent.label }}</span>
        </button>
      }
    </div>
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      gap: var(--space-2xs);
    }
    .caption {
      color: var(--text-muted);
      font-size: 12px;
    }
    .tiles {
      display: grid;
      grid-template-columns: repeat(4, 1fr);
      gap: 6px;
    }
    .tile {
      display: flex;
      flex-direction: column;
      align-items: center;
      gap: 4px;
      padding: 8px 4px 6px;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: var(--elev-2);
      color: var(--text);
      font-size: 12px;
      cursor: pointer;
    }
    .tile[aria-checked='true'] {
      border-color: var(--accent);
      box-shadow: 0 0 0 1px var(--accent);
    }
    app-velmar-mark {
      width: 34px;
    }
  `,
})
export class AccentTiles {
  protected readonly themes = inject(ThemeService);
  protected readonly i18n = inject(I18nService);

  protected key(event: KeyboardEvent, at: number): void {
    const accents = this.themes.visibleAccents();
    moveRadio(event, at, accents.length, (index) => this.themes.selectAccent(accents[index].value as Accent));
  }
}

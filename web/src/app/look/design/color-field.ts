// One colour, chosen through a swatch and its popover: a saturation-and-brightness square and a hue bar (pointer or
// arrow keys), the exact HEX / RGB / HSL fields, the screen's pipette when the web view has one, the theme's colours
// and the recent ones. A typed value that is not a colour changes nothing.
import {
  ChangeDetectionStrategy,
  Component,
  DOCUMENT,
  ElementRef,
  OnDestroy,
  computed,
  inject,
  input,
  model,
  signal,
} from '@angular/core';
import { Icon } from '../../core/controls/icon';
import { I18nService } from '../../core/i18n/i18n.service';
import { computedToHex, tokenColour } from '../custom-theme-service';
import { isHexColor } from '../look-checks';
import {
  contrastGrade,
  contrastRatio,
  hexToRgb,
  hslFields,
  hsvToRgb,
  parseHex,
  rgbFields,
  rgbToHex,
  rgbToHsl,
  rgbToHsv,
  stepHue,
  stepUnit,
  type Hsv,
} from './color-math';
import { RecentColors } from './recent-colors';

export const POPOVER_WIDTH = 248;
export const POPOVER_HEIGHT = 380;
const GAP = 6;
const MARGIN = 8;

/** The theme colours offered, in this order, each once. */
const THEME_TOKENS = [
  'accent',
  'accent-solid',
  'success',
  'warning',
  'danger',
  'pending',
  'text',
  'text-muted',
  'elev-0',
  'elev-1',
  'elev-2',
  'elev-3',
] as const;

type Format = 'hex' | 'rgb' | 'hsl';

/** Where the popover goes: 6 px under the swatch, above it when there is no room below, inside the window's sides. */
export function popoverPlace(
  swatch: Pick<DOMRect, 'left' | 'top' | 'bottom'>,
  viewport: { readonly width: number; readonly height: number },
): { left: number; top: number } {
  const below = swatch.bottom + GAP;
  const above = swatch.top - GAP - POPOVER_HEIGHT;
  const top = below + POPOVER_HEIGHT > viewport.height && above >= 0 ? above : below;
  const left = Math.max(MARGIN, Math.min(swatch.left, viewport.width - POPOVER_WIDTH - MARGIN));
  return { left, top };
}

interface EyeDropperResult {
  readonly sRGBHex: string;
}
type EyeDropperConstructor = new () => { open(): Promise<EyeDropperResult> };

@Component({
  selector: 'app-color-field',
  imports: [Icon],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: {
    '(document:pointerdown)': 'outside($event)',
    '(document:wheel)': 'outside($event)',
    '(document:keydown.escape)': 'escape($event)',
    '(window:resize)': 'close()',
  },
  template: `
    <button
      type="button"
      class="swatch"
      data-color="swatch"
      aria-haspopup="dialog"
      [attr.aria-label]="ariaLabel()"
      [attr.aria-expanded]="open()"
      [style.background]="value()"
      (click)="toggle()"
    ></button>
    @if (open()) {
      <div
        class="popover"
        role="dialog"
        data-color="popover"
        [attr.aria-label]="ariaLabel()"
        [style.left.px]="place().left"
        [style.top.px]="place().top"
      >
        <div
          class="square"
          role="slider"
          tabindex="0"
          data-color="square"
          [attr.aria-label]="t('square')"
          [attr.aria-valuetext]="squareText()"
          [style.background-color]="'hsl(' + hsv().h + ' 100% 50%)'"
          (pointerdown)="pressSquare($event)"
          (pointermove)="dragSquare($event)"
          (pointerup)="release()"
          (pointercancel)="release()"
          (keydown)="squareKey($event)"
        >
          <span class="knob" [style.left.%]="hsv().s * 100" [style.top.%]="(1 - hsv().v) * 100"></span>
        </div>
        <div
          class="hue"
          role="slider"
          tabindex="0"
          data-color="hue"
          aria-valuemin="0"
          aria-valuemax="359"
          [attr.aria-label]="t('hue')"
          [attr.aria-valuenow]="round(hsv().h)"
          (pointerdown)="pressHue($event)"
          (pointermove)="dragHue($event)"
          (pointerup)="release()"
          (pointercancel)="release()"
          (keydown)="hueKey($event)"
        >
          <span class="knob" [style.left.%]="(hsv().h / 360) * 100"></span>
        </div>
        <div class="row">
          <button
            type="button"
            class="chip before"
            data-color="revert"
            [title]="t('revert')"
            [attr.aria-label]="t('revert')"
            [style.background]="opened()"
            (click)="choose(opened())"
          ></button>
          <span class="chip now" [style.background]="value()"></span>
          <div class="formats" role="group" [attr.aria-label]="t('format')">
            @for (shown of formats; track shown) {
              <button
                type="button"
                [attr.data-format]="shown"
                [attr.aria-pressed]="format() === shown"
                (click)="format.set(shown)"
              >
                {{ t('formats.' + shown) }}
              </button>
            }
          </div>
          @if (eyeDropper) {
            <button
              type="button"
              class="pipette"
              data-color="pipette"
              [title]="t('pipette')"
              [attr.aria-label]="t('pipette')"
              (click)="pipette()"
            >
              <app-icon name="pipette" [size]="14" />
            </button>
          }
        </div>
        <div class="fields">
          @switch (format()) {
            @case ('hex') {
              <input
                #hex
                class="data"
                data-field="hex"
                spellcheck="false"
                [attr.aria-label]="t('hexField')"
                [value]="value()"
                (change)="typeHex(hex)"
                (keydown.enter)="typeHex(hex)"
              />
            }
            @default {
              @for (part of parts(); track part.field) {
                <input
                  class="data"
                  inputmode="numeric"
                  [attr.data-field]="part.field"
                  [attr.aria-label]="t('fields.' + part.field)"
                  [value]="part.value"
                  (change)="typeParts($any($event.target))"
                  (keydown.enter)="typeParts($any($event.target))"
                />
              }
            }
          }
        </div>
        @if (contrast(); as shown) {
          <p class="contrast" data-color="contrast" [class.failing]="shown.failing">{{ shown.text }}</p>
        }
        @for (palette of palettes(); track palette.id) {
          <h4>{{ t(palette.title) }}</h4>
          <div class="palette" [attr.data-color]="palette.id">
            @for (colour of palette.colours; track colour) {
              <button
                type="button"
                [title]="colour"
                [attr.aria-label]="colour"
                [style.background]="colour"
                (click)="choose(colour)"
              ></button>
            }
          </div>
        }
      </div>
    }
  `,
  styles: `
    :host {
      display: inline-flex;
    }
    .swatch {
      width: 24px;
      height: 24px;
      padding: 0;
      border: 1px solid var(--border-strong);
      border-radius: var(--radius-sm);
      cursor: pointer;
    }
    .popover {
      position: fixed;
      z-index: 60;
      width: 248px;
      height: 380px;
      display: flex;
      flex-direction: column;
      gap: 8px;
      padding: 10px;
      overflow: auto;
      border: 1px solid var(--border-strong);
      border-radius: var(--radius-md);
      background: var(--elev-3);
      box-shadow: var(--shadow-md);
      color: var(--text);
    }
    .square {
      position: relative;
      flex: none;
      height: 140px;
      border-radius: var(--radius-sm);
      background-image: linear-gradient(to top, #000, transparent), linear-gradient(to right, #fff, transparent);
      touch-action: none;
      cursor: crosshair;
    }
    .hue {
      position: relative;
      flex: none;
      height: 12px;
      border-radius: 6px;
      background: linear-gradient(to right, #f00, #ff0, #0f0, #0ff, #00f, #f0f, #f00);
      touch-action: none;
      cursor: ew-resize;
    }
    .knob {
      position: absolute;
      width: 12px;
      height: 12px;
      border: 2px solid #fff;
      border-radius: 50%;
      box-shadow: 0 0 0 1px #0008;
      transform: translate(-50%, -50%);
      pointer-events: none;
    }
    .hue .knob {
      top: 50%;
    }
    .row,
    .fields,
    .formats {
      display: flex;
      align-items: center;
      gap: 4px;
    }
    .chip {
      width: 22px;
      height: 22px;
      padding: 0;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
    }
    .formats {
      margin-left: auto;
    }
    .formats button,
    .pipette {
      padding: 2px 6px;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: var(--elev-2);
      color: var(--text-muted);
      font-size: 11px;
      cursor: pointer;
    }
    .formats button[aria-pressed='true'] {
      color: var(--text);
      border-color: var(--accent);
    }
    .fields input {
      flex: 1;
      min-width: 0;
      padding: 4px 6px;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: var(--elev-2);
      color: var(--text);
      user-select: text;
    }
    .contrast {
      font-size: 12px;
      color: var(--text-muted);
    }
    .contrast.failing {
      color: var(--danger);
    }
    h4 {
      font-size: 11px;
      font-weight: 500;
      color: var(--text-faint);
    }
    .palette {
      display: flex;
      flex-wrap: wrap;
      gap: 4px;
    }
    .palette button {
      width: 18px;
      height: 18px;
      padding: 0;
      border: 1px solid var(--border);
      border-radius: 4px;
      cursor: pointer;
    }
  `,
})
export class ColorField implements OnDestroy {
  readonly value = model('#000000');
  readonly ariaLabel = input('');
  readonly contrastWith = input<string | null | undefined>(null);

  protected readonly recent = inject(RecentColors);
  readonly #i18n = inject(I18nService);
  readonly #document = inject(DOCUMENT);
  readonly #host = inject<ElementRef<HTMLElement>>(ElementRef).nativeElement;

  protected readonly formats: readonly Format[] = ['hex', 'rgb', 'hsl'];
  protected readonly eyeDropper = (this.#document.defaultView as { EyeDropper?: EyeDropperConstructor } | null)
    ?.EyeDropper;

  protected readonly open = signal(false);
  protected readonly opened = signal('#000000');
  protected readonly place = signal({ left: 0, top: 0 });
  protected readonly format = signal<Format>('hex');
  protected readonly themeColours = signal<readonly string[]>([]);
  /** Held apart from the value so that a grey or black keeps the hue being edited. */
  protected readonly hsv = signal<Hsv>({ h: 0, s: 0, v: 0 });
  #dragging: 'square' | 'hue' | null = null;

  protected readonly rgb = computed(() => hexToRgb(this.#shown()));
  protected readonly hsl = computed(() => {
    const { h, s, l } = rgbToHsl(this.rgb());
    return { h: Math.round(h), s: Math.round(s), l: Math.round(l) };
  });
  /** The fields of the RGB or HSL format, each with the whole number it shows. */
  protected readonly parts = computed(() =>
    Object.entries(this.format() === 'rgb' ? this.rgb() : this.hsl()).map(([field, value]) => ({
      field,
      value: Math.round(value),
    })),
  );
  /** The theme's colours, then the recent ones; an empty row is not shown. */
  protected readonly palettes = computed(() =>
    [
      { id: 'theme', title: 'themeColors', colours: this.themeColours() },
      { id: 'recent', title: 'recent', colours: this.recent.colours() },
    ].filter((palette) => palette.colours.length > 0),
  );
  protected readonly squareText = computed(() =>
    this.t('squareValue', {
      saturation: Math.round(this.hsv().s * 100),
      brightness: Math.round(this.hsv().v * 100),
    }),
  );
  protected readonly contrast = computed(() => {
    const other = this.contrastWith();
    if (!isHexColor(other)) return null;
    const ratio = contrastRatio(this.#shown(), other);
    const figure = ratio.toFixed(1);
    const text = this.t('contrast', { ratio: this.#i18n.lang() === 'fr' ? figure.replace('.', ',') : figure });
    const grade = contrastGrade(ratio);
    return { text: `${text} ${grade === 'low' ? this.t('tooLow') : this.t(`grades.${grade}`)}`, failing: ratio < 4.5 };
  });

  protected t(key: string, params?: Record<string, unknown>): string {
    return this.#i18n.t(`look.colorPicker.${key}`, params);
  }

  protected round(value: number): number {
    return Math.round(value);
  }

  ngOnDestroy(): void {
    if (this.open()) this.recent.popoverClosed();
  }

  protected toggle(): void {
    if (this.open()) this.close();
    else this.#open();
  }

  #open(): void {
    const view = this.#document.defaultView;
    const swatch = this.#host.querySelector('.swatch')!.getBoundingClientRect();
    this.place.set(popoverPlace(swatch, { width: view?.innerWidth ?? 1024, height: view?.innerHeight ?? 768 }));
    this.opened.set(this.#shown());
    this.hsv.set(rgbToHsv(hexToRgb(this.#shown())));
    this.themeColours.set(this.#readThemeColours());
    this.recent.reload();
    this.open.set(true);
    this.recent.popoverOpened();
  }

  close(): void {
    if (!this.open()) return;
    this.open.set(false);
    this.#dragging = null;
    this.recent.popoverClosed();
    if (this.#shown() !== this.opened()) this.recent.add(this.#shown());
  }

  protected outside(event: Event): void {
    if (this.open() && !this.#host.contains(event.target as Node)) this.close();
  }

  /** Escape closes the popover and nothing else: design mode stays open. */
  protected escape(event: Event): void {
    if (!this.open()) return;
    event.preventDefault();
    this.close();
    this.#host.querySelector<HTMLElement>('.swatch')?.focus();
  }

  /** A colour from a field, a palette or the pipette: taken whole, its hue kept when it is a grey. */
  protected choose(colour: string): void {
    const hex = parseHex(colour);
    if (hex === null) return;
    const hsv = rgbToHsv(hexToRgb(hex));
    this.hsv.set(hsv.s === 0 || hsv.v === 0 ? { ...hsv, h: this.hsv().h } : hsv);
    this.value.set(hex);
  }

  protected typeHex(field: HTMLInputElement): void {
    const hex = parseHex(field.value);
    if (hex !== null && hex !== this.#shown()) this.choose(hex);
    field.value = this.#shown();
  }

  /** The three fields of the shown format read together; a field that is not a number puts all three back. */
  protected typeParts(field: HTMLInputElement): void {
    const values = (name: string) => this.#host.querySelector<HTMLInputElement>(`[data-field="${name}"]`)?.value ?? '';
    const colour =
      this.format() === 'rgb'
        ? rgbFields(values('r'), values('g'), values('b'))
        : hslFields(values('h'), values('s'), values('l'));
    if (colour !== null && colour !== this.#shown()) this.choose(colour);
    for (const part of this.parts()) {
      const input = field.parentElement?.querySelector<HTMLInputElement>(`[data-field="${part.field}"]`);
      if (input) input.value = String(part.value);
    }
  }

  protected async pipette(): Promise<void> {
    if (!this.eyeDropper) return;
    try {
      const { sRGBHex } = await new this.eyeDropper().open();
      this.choose(computedToHex(sRGBHex) ?? '');
    } catch {
      // Cancelled, or refused by the web view: the colour stays.
    }
  }

  protected squareKey(event: KeyboardEvent): void {
    const step = event.shiftKey ? 0.1 : 0.01;
    const moves: Record<string, [number, number]> = {
      ArrowLeft: [-step, 0],
      ArrowRight: [step, 0],
      ArrowUp: [0, step],
      ArrowDown: [0, -step],
    };
    const move = moves[event.key];
    if (!move) return;
    event.preventDefault();
    const { h, s, v } = this.hsv();
    this.#edit({ h, s: stepUnit(s, move[0]), v: stepUnit(v, move[1]) });
  }

  protected hueKey(event: KeyboardEvent): void {
    const sign = { ArrowLeft: -1, ArrowDown: -1, ArrowRight: 1, ArrowUp: 1 }[event.key];
    if (sign === undefined) return;
    event.preventDefault();
    this.#edit({ ...this.hsv(), h: stepHue(this.hsv().h, sign * (event.shiftKey ? 10 : 1)) });
  }

  protected pressSquare(event: PointerEvent): void {
    this.#press('square', event);
    this.dragSquare(event);
  }

  protected dragSquare(event: PointerEvent): void {
    if (this.#dragging !== 'square') return;
    const at = this.#fraction(event);
    this.#edit({ h: this.hsv().h, s: at.x, v: 1 - at.y });
  }

  protected pressHue(event: PointerEvent): void {
    this.#press('hue', event);
    this.dragHue(event);
  }

  protected dragHue(event: PointerEvent): void {
    if (this.#dragging !== 'hue') return;
    // The right end is the circle's start again, 0 rather than 360.
    this.#edit({ ...this.hsv(), h: Math.min(359, Math.round(this.#fraction(event).x * 360)) });
  }

  protected release(): void {
    this.#dragging = null;
  }

  #press(target: 'square' | 'hue', event: PointerEvent): void {
    this.#dragging = target;
    const element = event.currentTarget as HTMLElement;
    element.setPointerCapture?.(event.pointerId);
    element.focus();
    event.preventDefault();
  }

  #fraction(event: PointerEvent): { x: number; y: number } {
    const box = (event.currentTarget as HTMLElement).getBoundingClientRect();
    const part = (offset: number, size: number) => (size > 0 ? Math.min(1, Math.max(0, offset / size)) : 0);
    return { x: part(event.clientX - box.left, box.width), y: part(event.clientY - box.top, box.height) };
  }

  #edit(hsv: Hsv): void {
    this.hsv.set(hsv);
    this.value.set(rgbToHex(hsvToRgb(hsv)));
  }

  /** The value as a colour; one that is not (a field fed nothing yet) shows as black. */
  #shown(): string {
    return parseHex(this.value()) ?? '#000000';
  }

  #readThemeColours(): string[] {
    const colours = THEME_TOKENS.map((token) => tokenColour(this.#document, token));
    return [...new Set(colours.filter((colour): colour is string => colour !== null))];
  }
}

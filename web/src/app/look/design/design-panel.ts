// Design mode's column: ready-made looks, then one open section at a time, and a footer that stores or puts back.
// Every change shows at once; the design service decides what is stored.
import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { SegmentedControl, type SegmentOption } from '../../core/controls/segmented-control';
import { Slider } from '../../core/controls/slider';
import { Toggle } from '../../core/controls/toggle';
import { foldText } from '../../core/context-menu/menu-item';
import { DialogService } from '../../core/dialogs/dialog-service';
import { I18nService } from '../../core/i18n/i18n.service';
import type { TerminalCursor, TerminalDisplay } from '../../core/settings/settings-record';
import { SettingsStore } from '../../core/settings/settings-store';
import { DockLayout } from '../../workbench/dock/dock-service';
import { ACCENTS, THEME_CHOICES, type ThemePreference } from '../accents';
import { RADII, TEXT_SIZES, type Appearance } from '../appearance-rules';
import { AppearanceService } from '../appearance-service';
import { CUSTOM_TOKEN_GROUPS, CustomThemeService } from '../custom-theme-service';
import { DesignService, type DesignSection, type DesignTemplate } from '../design-service';
import { ThemeService } from '../theme-service';
import { ThemeShareService } from '../theme-share';
import { AccentTiles } from './accent-tiles';
import { ColorField } from './color-field';
import { GradientEditor } from './gradient-editor';
import { MarkEditor } from './mark-editor';
import { RecentColors } from './recent-colors';

const SECTIONS: readonly { id: DesignSection; title: string; keywords: string }[] = [
  { id: 'colors', title: 'colors', keywords: 'colorsKeywords' },
  { id: 'shapes', title: 'shapes', keywords: 'shapesKeywords' },
  { id: 'fond', title: 'tabBackground', keywords: 'backgroundKeywords' },
  { id: 'watermark', title: 'markTitle', keywords: 'markKeywords' },
  { id: 'terminal', title: 'tabTerminal', keywords: 'terminalKeywords' },
  { id: 'layout', title: 'sectionLayout', keywords: 'layoutKeywords' },
  { id: 'atelier', title: 'atelier', keywords: 'atelierKeywords' },
];

const PAPER: Record<string, string> = { light: '#ffffff', dark: '#151c23', contrast: '#000000' };

/** Where the slider stands for each named radius. */
const RADIUS_SLIDER: Record<Appearance['radius'], number | null> = { net: 7, doux: 16, rond: 24, libre: null };

@Component({
  selector: 'app-design-panel',
  imports: [AccentTiles, ColorField, GradientEditor, MarkEditor, SegmentedControl, Slider, Toggle],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: {
    role: 'complementary',
    '[attr.aria-label]': 't("title")',
    '(document:keydown.escape)': 'onEscape($any($event))',
  },
  template: `
    <header>
      <h2 [title]="t('titleHint')">{{ t('title') }}</h2>
      <button
        type="button"
        class="close"
        data-design="close"
        [attr.aria-label]="t('close')"
        (click)="design.requestClose()"
      >
        ×
      </button>
    </header>
    <input
      class="search"
      type="search"
      data-design="search"
      [placeholder]="t('search')"
      [value]="query()"
      (input)="query.set($any($event.target).value)"
    />
    <div class="body">
      @if (query() === '') {
        <section class="templates">
          <h3>{{ t('startFrom') }}</h3>
          <div class="cards">
            @for (template of design.templates; track template.id) {
              <button
                type="button"
                class="card"
                [attr.data-template]="template.id"
                [class.active]="design.isTemplateActive(template)"
                [style.background]="paper(template)"
                [style.color]="ink(template)"
                (click)="design.applyTemplate(template)"
              >
                {{ t('templates.' + template.id) }}
              </button>
            }
          </div>
        </section>
      }
      @for (section of shownSections(); track section.id) {
        <section class="section" [attr.data-section]="section.id">
          <button
            type="button"
            class="section-head"
            [attr.aria-expanded]="isOpen(section.id)"
            (click)="design.toggleSection(section.id)"
          >
            <span class="title">{{ t(section.title) }}</span>
            <span class="summary">{{ summary(section.id) }}</span>
          </button>
          @if (isOpen(section.id)) {
            <div class="section-body">
              @switch (section.id) {
                @case ('colors') {
                  <app-segmented-control
                    [label]="t('theme')"
                    [options]="themeOptions()"
                    [value]="themes.preference()"
                    (valueChange)="themes.select($any($event))"
                  />
                  <app-accent-tiles />
                }
                @case ('shapes') {
                  <app-segmented-control
                    [options]="radiusOptions()"
                    [value]="appearance.radius()"
                    (valueChange)="appearance.update({ radius: $any($event) })"
                  />
                  <app-slider
                    [ariaLabel]="t('freeRadius')"
                    [min]="0"
                    [max]="24"
                    [value]="radiusSlider()"
                    [display]="t('radiusPx', { px: radiusSlider() })"
                    (valueChange)="setFreeRadius($event)"
                  />
                  <app-segmented-control
                    [options]="textOptions()"
                    [value]="appearance.text()"
                    (valueChange)="appearance.update({ text: $any($event) })"
                  />
                }
                @case ('fond') {
                  <app-gradient-editor />
                  <app-toggle
                    [label]="t('translucent')"
                    [checked]="appearance.panels() === 'translucide'"
                    (checkedChange)="appearance.update({ panels: $event ? 'translucide' : 'opaque' })"
                  />
                  @if (appearance.gradient() !== 'none' && appearance.panels() === 'opaque') {
                    <p class="hint">{{ t('gutterHint') }}</p>
                  }
                  @if (themes.theme() === 'contrast' && appearance.panels() === 'translucide') {
                    <p class="hint">{{ t('contrastHint') }}</p>
                  }
                }
                @case ('watermark') {
                  <app-mark-editor />
                }
                @case ('terminal') {
                  @if (!terminalOpen()) {
                    <p class="hint">{{ t('terminalHidden') }}</p>
                  }
                  <app-slider
                    [ariaLabel]="t('fontSize')"
                    [min]="11"
                    [max]="16"
                    [step]="0.5"
                    [value]="settings.terminalFontSize()"
                    [from]="t('fontSize')"
                    [display]="t('radiusPx', { px: decimal(settings.terminalFontSize(), 1) })"
                    (valueChange)="settings.update({ terminalFontSize: $event })"
                  />
                  <app-slider
                    [ariaLabel]="t('lineHeight')"
                    [min]="1.2"
                    [max]="1.9"
                    [step]="0.05"
                    [value]="settings.terminalLineHeight()"
                    [from]="t('lineHeight')"
                    [display]="decimal(settings.terminalLineHeight(), 2)"
                    (valueChange)="settings.update({ terminalLineHeight: $event })"
                  />
                  <app-segmented-control
                    [label]="t('cursor')"
                    [options]="cursorOptions()"
                    [value]="settings.terminalCursor()"
                    (valueChange)="settings.update({ terminalCursor: $any($event) })"
                  />
                  <app-segmented-control
                    [label]="t('display')"
                    [options]="displayOptions()"
                    [value]="settings.terminalDisplay()"
                    (valueChange)="settings.update({ terminalDisplay: $any($event) })"
                  />
                  <p class="hint">{{ t('displayDesc') }}</p>
                }
                @case ('atelier') {
                  @if (custom.custom(); as theme) {
                    @for (group of tokenGroups; track group[0]) {
                      <h3>{{ t('tokenGroups.' + group[0]) }}</h3>
                      @for (token of group[1]; track token) {
                        <div class="token" [attr.data-token]="token">
                          <app-color-field
                            [ariaLabel]="t('tokens.' + token)"
                            [value]="theme.tokens[token] ?? '#000000'"
                            [contrastWith]="group[0] === 'text' ? theme.tokens['elev-1'] : null"
                            (valueChange)="custom.setToken(token, $event)"
                          />
                          <span>{{ t('tokens.' + token) }}</span>
                          <code>{{ theme.tokens[token] ?? '' }}</code>
                        </div>
                      }
                    }
                    <button type="button" class="danger" data-design="atelier-reset" (click)="custom.reset()">
                      {{ t('atelierReset') }}
                    </button>
                  } @else {
                    <p class="hint">{{ t('atelierIntro') }}</p>
                    <button type="button" data-design="atelier-begin" (click)="custom.begin()">
                      {{ t('atelierBegin') }}
                    </button>
                  }
                  <h3>{{ shareText('title') }}</h3>
                  <input
                    class="theme-name"
                    type="text"
                    data-design="theme-name"
                    [attr.aria-label]="shareText('name')"
                    [placeholder]="shareText('name')"
                    [value]="sharing.name()"
                    (input)="sharing.name.set($any($event.target).value)"
                  />
                  <div class="share">
                    <button
                      type="button"
                      data-design="theme-export"
                      [disabled]="sharing.status().kind === 'working'"
                      (click)="sharing.export()"
                    >
                      {{ shareText('export') }}
                    </button>
                    <button type="button" data-design="theme-import" (click)="sharing.import()">
                      {{ shareText('import') }}
                    </button>
                  </div>
                }
                @case ('layout') {
                  <div class="layouts">
                    @for (preset of dock.layouts; track preset.label) {
                      <button
                        type="button"
                        [class.active]="dock.currentPreset() === preset"
                        [title]="i18n.t(preset.hint)"
                        (click)="dock.applyLayout(preset)"
                      >
                        {{ i18n.t(preset.label) }}
                      </button>
                    }
                  </div>
                  <button type="button" class="danger" (click)="resetLayout()">{{ t('resetLayout') }}</button>
                }
              }
            </div>
          }
        </section>
      } @empty {
        <p class="hint">{{ t('noMatch') }}</p>
      }
    </div>
    <footer>
      <span class="state" data-design="state">{{ design.dirty() ? t('unsaved') : t('unchanged') }}</span>
      <button type="button" data-design="cancel" (click)="cancel()">{{ t('cancel') }}</button>
      <button type="button" class="primary" data-design="done" (click)="design.save()">{{ t('done') }}</button>
    </footer>
    @if (design.asking()) {
      <div class="ask" role="alertdialog" aria-modal="true" [attr.aria-label]="t('askTitle')">
        <h3>{{ t('askTitle') }}</h3>
        <p>{{ t('askMessage') }}</p>
        <div class="ask-actions">
          <button type="button" class="danger" data-design="discard" (click)="design.discard()">
            {{ t('discard') }}
          </button>
          <button type="button" data-design="keep" (click)="design.keepEditing()">{{ t('keepEditing') }}</button>
          <button type="button" class="primary" data-design="save" (click)="design.save()">{{ t('save') }}</button>
        </div>
      </div>
    }
  `,
  styles: `
    :host {
      position: fixed;
      inset: 0 0 0 auto;
      width: 340px;
      z-index: 40;
      display: flex;
      flex-direction: column;
      background: var(--elev-1);
      border-left: 1px solid var(--border);
      box-shadow: var(--shadow-md);
      animation: design-in var(--transition-base);
    }
    @keyframes design-in {
      from {
        transform: translateX(100%);
      }
    }
    @media (prefers-reduced-motion: reduce) {
      :host {
        animation: none;
      }
    }
    header,
    footer {
      display: flex;
      align-items: center;
      gap: var(--space-xs);
      padding: var(--space-sm) var(--space-md);
    }
    header h2 {
      flex: 1;
      font-size: 15px;
    }
    .close {
      border: 0;
      background: none;
      color: var(--text-muted);
      font-size: 18px;
      cursor: pointer;
    }
    .search {
      margin: 0 var(--space-md) var(--space-sm);
      padding: 6px 10px;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: var(--elev-2);
      color: var(--text);
    }
    .body {
      flex: 1;
      overflow: auto;
      padding: 0 var(--space-md);
    }
    h3 {
      font-size: 12px;
      color: var(--text-muted);
      margin-bottom: var(--space-xs);
    }
    .cards {
      display: grid;
      grid-template-columns: repeat(3, 1fr);
      gap: 6px;
      margin-bottom: var(--space-sm);
    }
    .card {
      padding: 10px 6px;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      font-size: 12px;
      cursor: pointer;
    }
    .card.active,
    .layouts .active {
      outline: 2px solid var(--accent);
    }
    .section {
      border-top: 1px solid var(--border);
    }
    .section-head {
      display: flex;
      width: 100%;
      justify-content: space-between;
      gap: var(--space-xs);
      padding: 10px 0;
      border: 0;
      background: none;
      color: var(--text);
      cursor: pointer;
      text-align: left;
    }
    .summary {
      color: var(--text-faint);
      font-size: 12px;
    }
    .section-body {
      display: flex;
      flex-direction: column;
      gap: var(--space-sm);
      padding-bottom: var(--space-md);
    }
    .hint {
      color: var(--text-muted);
      font-size: 12px;
    }
    .token {
      display: grid;
      grid-template-columns: 28px 1fr auto;
      align-items: center;
      gap: var(--space-xs);
      font-size: 13px;
    }
    .token code {
      color: var(--text-faint);
      font-size: 12px;
    }
    .theme-name {
      padding: 6px 10px;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: var(--elev-2);
      color: var(--text);
    }
    .share,
    .layouts {
      display: flex;
      flex-wrap: wrap;
      gap: 6px;
    }
    button:not(.section-head):not(.close):not(.card) {
      padding: 5px 10px;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: var(--elev-2);
      color: var(--text);
      cursor: pointer;
    }
    button.primary {
      background: var(--accent-solid);
      color: var(--on-accent);
      border-color: transparent;
    }
    button.danger {
      color: var(--danger);
    }
    footer {
      border-top: 1px solid var(--border);
    }
    footer .state {
      flex: 1;
      color: var(--text-muted);
      font-size: 12px;
    }
    .ask {
      position: absolute;
      inset: auto var(--space-md) 64px;
      padding: var(--space-md);
      border: 1px solid var(--border-strong);
      border-radius: var(--radius-md);
      background: var(--elev-3);
      box-shadow: var(--shadow-md);
    }
    .ask p {
      margin: var(--space-xs) 0 var(--space-sm);
      font-size: 13px;
      color: var(--text-muted);
    }
    .ask-actions {
      display: flex;
      gap: 6px;
      justify-content: flex-end;
    }
  `,
})
export class DesignPanel {
  protected readonly design = inject(DesignService);
  protected readonly themes = inject(ThemeService);
  protected readonly appearance = inject(AppearanceService);
  protected readonly settings = inject(SettingsStore);
  protected readonly dock = inject(DockLayout);
  protected readonly custom = inject(CustomThemeService);
  protected readonly sharing = inject(ThemeShareService);
  protected readonly tokenGroups = Object.entries(CUSTOM_TOKEN_GROUPS);
  protected readonly i18n = inject(I18nService);
  readonly #dialogs = inject(DialogService);
  readonly #colours = inject(RecentColors);
  protected readonly query = signal('');

  protected t(key: string, params?: Record<string, unknown>): string {
    return this.i18n.t(`look.design.${key}`, params);
  }

  protected shareText(key: string): string {
    return this.i18n.t(`look.share.${key}`);
  }

  protected readonly shownSections = computed(() => {
    const query = foldText(this.query().trim());
    // The workshop is there only once it has been found.
    const sections = SECTIONS.filter((section) => section.id !== 'atelier' || this.custom.unlocked());
    if (query === '') return sections;
    return sections.filter((section) =>
      [this.t(section.title), this.summary(section.id), this.t(section.keywords)].some((text) =>
        foldText(text).includes(query),
      ),
    );
  });

  protected isOpen(id: DesignSection): boolean {
    return this.query().trim() !== '' || this.design.section() === id;
  }

  protected readonly terminalOpen = computed(() => this.dock.openPanels().includes('terminal'));

  protected readonly themeOptions = computed<SegmentOption<ThemePreference>[]>(() =>
    THEME_CHOICES.map((choice) => ({ value: choice.value, label: this.i18n.t(`look.themes.${choice.value}`) })),
  );
  protected readonly radiusOptions = computed(() =>
    RADII.filter((radius) => radius !== 'libre').map((radius) => ({
      value: radius,
      label: this.t(`radius.${radius}`),
    })),
  );
  protected readonly textOptions = computed(() =>
    TEXT_SIZES.map((size) => ({ value: size, label: this.t(`text.${size}`) })),
  );
  protected readonly cursorOptions = computed<SegmentOption<TerminalCursor>[]>(() =>
    (['bar', 'block', 'underline'] as const).map((cursor) => ({ value: cursor, label: this.t(`cursors.${cursor}`) })),
  );
  protected readonly displayOptions = computed<SegmentOption<TerminalDisplay>[]>(() =>
    (['blocks', 'roll'] as const).map((display) => ({ value: display, label: this.t(`displays.${display}`) })),
  );

  protected readonly radiusSlider = computed(
    () => RADIUS_SLIDER[this.appearance.radius()] ?? this.appearance.radiusPx(),
  );

  protected paper(template: DesignTemplate): string {
    return PAPER[template.theme];
  }

  protected ink(template: DesignTemplate): string {
    return ACCENTS.find((accent) => accent.value === template.accent)!.swatch;
  }

  protected decimal(value: number, digits: number): string {
    const text = value.toFixed(digits);
    return this.i18n.lang() === 'fr' ? text.replace('.', ',') : text;
  }

  protected summary(id: DesignSection): string {
    const appearance = this.appearance.appearance();
    switch (id) {
      case 'colors': {
        const accent = ACCENTS.find((shown) => shown.value === this.themes.accent())!;
        return `${this.i18n.t(`look.themes.${this.themes.preference()}`)} · ${accent.label}`;
      }
      case 'shapes': {
        const radius =
          appearance.radius === 'libre'
            ? this.t('radiusPx', { px: appearance.radiusPx })
            : this.t(`radius.${appearance.radius}`);
        return `${radius} · ${this.t('textSummary', { size: this.t(`text.${appearance.text}`).toLowerCase() })}`;
      }
      case 'fond':
        return `${this.t(`gradients.${appearance.gradient}`)} · ${
          appearance.panels === 'translucide' ? this.t('panelsTranslucent') : this.t('panelsOpaque')
        }`;
      case 'watermark':
        return appearance.watermark ? this.t('markVisible') : this.t('markMasked');
      case 'terminal':
        return this.t('terminalSummary', {
          size: this.decimal(this.settings.terminalFontSize(), 1),
          height: this.decimal(this.settings.terminalLineHeight(), 2),
          cursor: this.t(`cursors.${this.settings.terminalCursor()}`),
          display: this.t(`displays.${this.settings.terminalDisplay()}`),
        });
      case 'layout': {
        const preset = this.dock.currentPreset();
        return preset ? this.i18n.t(preset.label) : this.t('customLayout');
      }
      case 'atelier':
        return this.t('atelierSummary');
    }
  }

  protected setFreeRadius(px: number): void {
    this.appearance.update({ radius: 'libre', radiusPx: px });
  }

  /** Escape steps back one level: the question, then the search, then design mode itself; an open colour popover takes it first. */
  protected onEscape(event: KeyboardEvent): void {
    if (event.defaultPrevented || this.#dialogs.state() !== null || this.#colours.popoverOpen()) return;
    event.preventDefault();
    if (this.design.asking()) this.design.keepEditing();
    else if (this.query() !== '') this.query.set('');
    else this.design.requestClose();
  }

  protected async cancel(): Promise<void> {
    if (!this.design.dirty()) {
      this.design.discard();
      return;
    }
    const sure = await this.#dialogs.confirm({
      title: this.t('cancelTitle'),
      message: this.t('cancelMessage'),
      confirmLabel: this.t('discard'),
      danger: true,
    });
    if (sure) this.design.discard();
  }

  protected async resetLayout(): Promise<void> {
    const sure = await this.#dialogs.confirm({
      title: this.t('resetLayoutTitle'),
      message: this.t('resetLayoutMessage'),
      confirmLabel: this.t('resetLayoutConfirm'),
      danger: true,
    });
    if (sure) this.dock.reset();
  }
}

// Design mode: the whole look changed live and stored only when the user says so. Opening takes a snapshot and stops
// the look's services from storing; leaving either stores everything at once or puts the snapshot back.
import { Injectable, computed, inject, signal, type Provider } from '@angular/core';
import { DESIGN_MODE, type DesignMode } from '../core/design-mode';
import type { Settings } from '../core/settings/settings-record';
import { SettingsStore } from '../core/settings/settings-store';
import { PageStorage } from '../core/storage/page-storage';
import type { LayoutNode } from '../workbench/dock/layout-node';
import { DockLayout } from '../workbench/dock/dock-service';
import type { Accent, Theme, ThemePreference } from './accents';
import { DEFAULT_RECORD, type Appearance } from './appearance-rules';
import { AppearanceService } from './appearance-service';
import { CustomThemeService, type CustomTheme } from './custom-theme-service';
import { ThemeService } from './theme-service';

export const DESIGN_SECTION_KEY = 'velmar:design-section';
const OBSOLETE_CARD_KEY = 'velmar:design-card';

export const DESIGN_SECTIONS = ['colors', 'shapes', 'fond', 'watermark', 'terminal', 'layout', 'atelier'] as const;
export type DesignSection = (typeof DESIGN_SECTIONS)[number];

export const TERMINAL_LOOK_KEYS = [
  'terminalFontSize',
  'terminalLineHeight',
  'terminalCursor',
  'terminalDisplay',
  'terminalPrompt',
  'terminalPromptShape',
  'terminalPromptSegments',
] as const satisfies readonly (keyof Settings)[];

type TerminalLook = Pick<Settings, (typeof TERMINAL_LOOK_KEYS)[number]>;

export interface DesignTemplate {
  /** The key of its name under `look.design.templates`. */
  readonly id: 'sober' | 'day' | 'aurora' | 'ember' | 'readable';
  readonly theme: Theme;
  readonly accent: Accent;
  readonly appearance: Appearance;
}

export const DESIGN_TEMPLATES: readonly DesignTemplate[] = [
  { id: 'sober', theme: 'dark', accent: 'velmar', appearance: DEFAULT_RECORD },
  {
    id: 'day',
    theme: 'light',
    accent: 'velmar',
    appearance: { ...DEFAULT_RECORD, gradient: 'halo', panels: 'translucide', intensity: 35 },
  },
  {
    id: 'aurora',
    theme: 'dark',
    accent: 'jade',
    appearance: { ...DEFAULT_RECORD, gradient: 'aurore', panels: 'translucide', intensity: 78 },
  },
  {
    id: 'ember',
    theme: 'dark',
    accent: 'unloved',
    appearance: { ...DEFAULT_RECORD, gradient: 'aube', panels: 'translucide', intensity: 78 },
  },
  {
    id: 'readable',
    theme: 'contrast',
    accent: 'velmar',
    appearance: { ...DEFAULT_RECORD, radius: 'net', text: 'grand' },
  },
];

interface Snapshot {
  readonly preference: ThemePreference;
  readonly accent: Accent;
  readonly appearance: Appearance;
  readonly custom: CustomTheme | null;
  readonly tree: LayoutNode;
  readonly terminal: TerminalLook;
}

function isSection(value: unknown): value is DesignSection {
  return DESIGN_SECTIONS.includes(value as DesignSection);
}

@Injectable({ providedIn: 'root' })
export class DesignService implements DesignMode {
  readonly #storage = inject(PageStorage);
  readonly #themes = inject(ThemeService);
  readonly #appearance = inject(AppearanceService);
  readonly #custom = inject(CustomThemeService);
  readonly #dock = inject(DockLayout);
  readonly #settings = inject(SettingsStore);
  readonly #open = signal(false);
  readonly #asking = signal(false);
  readonly #section = signal<DesignSection | null>(null);
  readonly #snapshot = signal<Snapshot | null>(null);

  readonly available = true;
  readonly open = this.#open.asReadonly();
  readonly asking = this.#asking.asReadonly();
  readonly section = this.#section.asReadonly();
  readonly templates = DESIGN_TEMPLATES;

  readonly dirty = computed(() => {
    const snapshot = this.#snapshot();
    if (!this.#open() || snapshot === null) return false;
    return (
      snapshot.preference !== this.#themes.preference() ||
      snapshot.accent !== this.#themes.accent() ||
      JSON.stringify(snapshot.appearance) !== JSON.stringify(this.#appearance.appearance()) ||
      JSON.stringify(snapshot.custom) !== JSON.stringify(this.#custom.custom()) ||
      snapshot.tree !== this.#dock.tree() ||
      JSON.stringify(snapshot.terminal) !== JSON.stringify(this.#terminalLook())
    );
  });

  constructor() {
    this.#storage.remove(OBSOLETE_CARD_KEY);
    const stored = this.#storage.read(DESIGN_SECTION_KEY);
    if (isSection(stored)) this.#section.set(stored);
  }

  start(): void {
    if (this.#open()) return;
    this.#snapshot.set({
      preference: this.#themes.preference(),
      accent: this.#themes.accent(),
      appearance: this.#appearance.appearance(),
      custom: this.#custom.custom(),
      tree: this.#dock.tree(),
      terminal: this.#terminalLook(),
    });
    this.#setPersisting(false);
    this.#asking.set(false);
    this.#open.set(true);
  }

  /** Leaves at once when nothing changed, else asks whether to store. */
  requestClose(): void {
    if (!this.#open()) return;
    if (this.dirty()) this.#asking.set(true);
    else this.#finish();
  }

  save(): void {
    if (this.#open()) this.#finish();
  }

  /** Puts the look back as it was when design mode opened, then leaves. */
  discard(): void {
    const snapshot = this.#snapshot();
    if (!this.#open() || snapshot === null) return;
    this.#themes.select(snapshot.preference);
    this.#themes.restoreAccent(snapshot.accent);
    this.#appearance.set(snapshot.appearance);
    this.#custom.set(snapshot.custom);
    this.#dock.restoreTree(snapshot.tree);
    this.#settings.update(snapshot.terminal);
    this.#finish();
  }

  keepEditing(): void {
    this.#asking.set(false);
  }

  toggleSection(id: DesignSection): void {
    const next = this.#section() === id ? null : id;
    this.#section.set(next);
    this.#storage.write(DESIGN_SECTION_KEY, next ?? '');
  }

  applyTemplate(template: DesignTemplate): void {
    this.#custom.reset();
    this.#themes.select(template.theme);
    this.#themes.restoreAccent(template.accent);
    this.#appearance.set(template.appearance);
  }

  /** True when the look is exactly the template's. */
  isTemplateActive(template: DesignTemplate): boolean {
    return (
      this.#themes.preference() === template.theme &&
      this.#themes.accent() === template.accent &&
      JSON.stringify(this.#appearance.appearance()) === JSON.stringify(template.appearance)
    );
  }

  #finish(): void {
    // Turning persisting back on stores each service's current state.
    this.#setPersisting(true);
    this.#asking.set(false);
    this.#open.set(false);
    this.#snapshot.set(null);
  }

  #setPersisting(persisting: boolean): void {
    this.#themes.setPersisting(persisting);
    this.#appearance.setPersisting(persisting);
    this.#custom.setPersisting(persisting);
    this.#dock.setPersisting(persisting);
  }

  #terminalLook(): TerminalLook {
    const settings = this.#settings.settings();
    return Object.fromEntries(TERMINAL_LOOK_KEYS.map((key) => [key, settings[key]])) as unknown as TerminalLook;
  }
}

export function provideDesignMode(): Provider {
  return { provide: DESIGN_MODE, useExisting: DesignService };
}

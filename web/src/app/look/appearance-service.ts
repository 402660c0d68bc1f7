// The window's appearance: background gradient, panels, corners, text size and watermark. The record is checked by
// the load rules before it reaches the root element, and shared with the other windows through local storage.
import { DOCUMENT, Injectable, computed, effect, inject, signal } from '@angular/core';
import { SETTINGS_KEY } from '../core/settings/settings-record';
import { PageStorage } from '../core/storage/page-storage';
import { ACCENTS } from './accents';
import {
  DEFAULT_RECORD,
  freeRadiusProperties,
  hexRgba,
  loadAppearance,
  spotGradient,
  type Appearance,
} from './appearance-rules';
import { ThemeService } from './theme-service';

export const APPEARANCE_KEY = 'velmar:appearance';

const FREE_RADIUS_PROPERTIES = Object.keys(freeRadiusProperties(0));

/** The stored record; with none, an older settings record's `logoBackground` still says whether the mark shows. */
export function storedAppearance(stored: string | null, settings: string | null): Appearance {
  if (stored !== null) {
    try {
      return loadAppearance(JSON.parse(stored));
    } catch {
      return DEFAULT_RECORD;
    }
  }
  try {
    const older: unknown = JSON.parse(settings ?? 'null');
    const logo =
      typeof older === 'object' && older !== null ? (older as Record<string, unknown>)['logoBackground'] : null;
    if (typeof logo === 'boolean') return loadAppearance({ watermark: logo });
  } catch {
    // Unreadable settings say nothing of the mark.
  }
  return DEFAULT_RECORD;
}

/** The custom properties the record sets; a null value removes the property so the style sheet's own applies. */
export function appearanceProperties(
  record: Appearance,
  glow: { readonly from: string; readonly to: string } | null,
): Record<string, string | null> {
  const properties: Record<string, string | null> = {
    '--grad': record.gradient === 'none' ? '0' : String(record.intensity / 100),
    '--grad-image': record.gradient === 'libre' ? record.spots.map(spotGradient).join(', ') : null,
    '--mark-opacity': String(record.markOpacity / 100),
    '--mark-scale': String(record.markSize / 100),
    '--mark-color': record.markColor,
    '--mark-image': record.markImage === null ? null : `url("${record.markImage}")`,
    // Without colours of its own, the rainbow accent's glows follow its animated hue in the style sheet.
    '--glow': glow === null ? null : hexRgba(glow.from, 0.62),
    '--glow2': glow === null ? null : hexRgba(glow.to, 0.45),
    '--glow-solid': glow?.from ?? null,
    '--glow2-solid': glow?.to ?? null,
  };
  const free = record.radius === 'libre' ? freeRadiusProperties(record.radiusPx) : null;
  for (const name of FREE_RADIUS_PROPERTIES) properties[name] = free?.[name] ?? null;
  return properties;
}

@Injectable({ providedIn: 'root' })
export class AppearanceService {
  readonly #storage = inject(PageStorage);
  readonly #themes = inject(ThemeService);
  readonly #root = inject(DOCUMENT).documentElement;
  readonly #persisting = signal(true);
  readonly #record = signal<Appearance>(DEFAULT_RECORD);

  readonly appearance = this.#record.asReadonly();
  readonly gradient = computed(() => this.#record().gradient);
  readonly intensity = computed(() => this.#record().intensity);
  readonly colors = computed(() => this.#record().colors);
  readonly spots = computed(() => this.#record().spots);
  readonly panels = computed(() => this.#record().panels);
  readonly radius = computed(() => this.#record().radius);
  readonly radiusPx = computed(() => this.#record().radiusPx);
  readonly text = computed(() => this.#record().text);
  readonly watermark = computed(() => this.#record().watermark);
  readonly markOpacity = computed(() => this.#record().markOpacity);
  readonly markSize = computed(() => this.#record().markSize);
  readonly markColor = computed(() => this.#record().markColor);
  readonly markImage = computed(() => this.#record().markImage);
  readonly markMode = computed(() => this.#record().markMode);

  /** The record's colours, else the accent's glow, else the first accent's. */
  readonly effectiveColors = computed(() => {
    const own = this.#record().colors;
    if (own !== null) return own;
    const glow = (ACCENTS.find((accent) => accent.value === this.#themes.accent()) ?? ACCENTS[0]).glow;
    return { from: glow[0], to: glow[1] };
  });

  constructor() {
    this.reloadFromStorage();
    effect(() => {
      const record = this.#record();
      const root = this.#root;
      root.setAttribute('data-gradient', record.gradient);
      root.setAttribute('data-panels', record.panels);
      root.setAttribute('data-radius', record.radius);
      root.setAttribute('data-text', record.text);
      root.setAttribute('data-mark', record.markImage === null ? 'silhouette' : record.markMode);
      const rainbowGlow = record.colors === null && this.#themes.accent() === 'rainbow';
      const properties = appearanceProperties(record, rainbowGlow ? null : this.effectiveColors());
      for (const [name, value] of Object.entries(properties)) {
        if (value === null) root.style.removeProperty(name);
        else root.style.setProperty(name, value);
      }
      if (this.#persisting()) this.#storage.write(APPEARANCE_KEY, JSON.stringify(record));
    });
  }

  /** Changes some fields; the whole record then passes the load rules again. */
  update(patch: Partial<Appearance>): void {
    this.set({ ...this.#record(), ...patch });
  }

  set(record: unknown): void {
    this.#replace(loadAppearance(record));
  }

  setPersisting(persisting: boolean): void {
    this.#persisting.set(persisting);
  }

  reloadFromStorage(): void {
    this.#replace(storedAppearance(this.#storage.read(APPEARANCE_KEY), this.#storage.read(SETTINGS_KEY)));
  }

  // A record equal to the one held stays the same object: the windows would otherwise answer each other forever.
  #replace(record: Appearance): void {
    if (JSON.stringify(record) !== JSON.stringify(this.#record())) this.#record.set(record);
  }
}

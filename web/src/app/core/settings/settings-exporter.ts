// The data tab's export: the whole configuration as one JSON file in the Downloads folder. Nothing secret goes in:
// profiles carry only the flag that a secret exists, and script variables lose their values.
import { Injectable, InjectionToken, inject, signal } from '@angular/core';
import { DEFAULT_ACCENT, DEFAULT_APPEARANCE, systemTheme } from './appearance-defaults';
import { AppVersion } from '../app-version';
import { call } from '../commands';
import { I18nService } from '../i18n/i18n.service';
import { SettingsStore } from './settings-store';

export type ExportStatus =
  | { readonly kind: 'idle' }
  | { readonly kind: 'working' }
  | { readonly kind: 'done'; readonly path: string }
  | { readonly kind: 'error'; readonly message: string };

/** Where the parts of the export that other areas own come from; those areas provide their own when they arrive. */
export interface ExportSources {
  /** Effective theme, accent, every appearance field and `themeSurMesure`. */
  appearance(): unknown;
  /** This window's explorer dock tree. */
  layout(): unknown;
  /** The saved profiles as the page holds them, script variable values emptied. */
  profiles(): unknown;
}

export const EXPORT_SOURCES = new InjectionToken<ExportSources>('EXPORT_SOURCES', {
  providedIn: 'root',
  factory: () => ({
    // No theme engine, dock or profile store yet: the look in effect is the default one, and nothing else exists.
    appearance: () => ({ theme: systemTheme(), accent: DEFAULT_ACCENT, ...DEFAULT_APPEARANCE, themeSurMesure: null }),
    layout: () => null,
    profiles: () => [],
  }),
});

const two = (n: number) => String(n).padStart(2, '0');

/** "velmar-reglages-" + the UTC time as YYYY-MM-DD-HH-MM + ".json". */
export function exportFileName(at: Date): string {
  const stamp = [
    at.getUTCFullYear(),
    two(at.getUTCMonth() + 1),
    two(at.getUTCDate()),
    two(at.getUTCHours()),
    two(at.getUTCMinutes()),
  ].join('-');
  return `velmar-reglages-${stamp}.json`;
}

@Injectable({ providedIn: 'root' })
export class SettingsExporter {
  readonly #settings = inject(SettingsStore);
  readonly #version = inject(AppVersion);
  readonly #sources = inject(EXPORT_SOURCES);
  readonly #i18n = inject(I18nService);
  readonly #status = signal<ExportStatus>({ kind: 'idle' });

  readonly status = this.#status.asReadonly();

  async export(): Promise<void> {
    if (this.#status().kind === 'working') return;
    this.#status.set({ kind: 'working' });
    try {
      const now = new Date();
      const payload = {
        app: 'Velmar',
        format: 1,
        version: this.#version.current(),
        exportedAt: now.toISOString(),
        apparence: this.#sources.appearance(),
        disposition: this.#sources.layout(),
        reglages: this.#settings.settings(),
        profils: this.#sources.profiles(),
      };
      const path = await call('local_export_config', {
        fileName: exportFileName(now),
        contents: JSON.stringify(payload, null, 2),
      });
      this.#status.set({ kind: 'done', path });
    } catch (error) {
      this.#status.set({ kind: 'error', message: this.#i18n.errorText(error) });
    }
  }
}

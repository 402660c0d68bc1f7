// The data tab's export: the whole configuration as one JSON file in the Downloads folder. Nothing secret goes in:
// profiles carry only the flag that a secret exists, and script variables lose their values.
import { Injectable, InjectionToken, inject, signal } from '@angular/core';
import { AppVersion } from '../app-version';
import { call } from '../commands';
import { I18nService } from '../i18n/i18n.service';
import { SettingsStore } from './settings-store';

export type ExportStatus =
  | { readonly kind: 'idle' }
  | { readonly kind: 'working' }
  | { readonly kind: 'done'; readonly path: string }
  | { readonly kind: 'error'; readonly message: string };

/** Where the parts of the export that other areas own come from. */
export interface ExportSources {
  /** Effective theme, accent, every appearance field and `themeSurMesure`. */
  appearance(): unknown;
  /** This window's explorer dock tree. */
  layout(): unknown;
  /** The saved profiles, script variable values emptied; a failure to read them fails the export. */
  profiles(): unknown;
}

/** Provided by the window's root, which sees every area; without it the export cannot run. */
export const EXPORT_SOURCES = new InjectionToken<ExportSources>('EXPORT_SOURCES');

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
      const profils = await this.#sources.profiles();
      const now = new Date();
      const payload = {
        app: 'Velmar',
        format: 1,
        version: this.#version.current(),
        exportedAt: now.toISOString(),
        apparence: this.#sources.appearance(),
        disposition: this.#sources.layout(),
        reglages: this.#settings.settings(),
        profils,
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

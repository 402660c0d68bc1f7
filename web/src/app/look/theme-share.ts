// Theme files from the workshop: the whole look written to the Downloads folder, and a chosen file read back. A file
// that does not pass the reader changes nothing; one that does is applied in one go.
import { Injectable, inject, signal } from '@angular/core';
import { call } from '../core/commands';
import { I18nService } from '../core/i18n/i18n.service';
import type { ExportStatus } from '../core/settings/settings-exporter';
import { ToastCenter } from '../core/toasts/toast-center';
import { AppearanceService } from './appearance-service';
import { CustomThemeService } from './custom-theme-service';
import { ThemeService } from './theme-service';
import { readThemeFile, themeFileName, themeFileText, type ThemeFileRefusal } from './theme-file';

/** The largest theme file read; a larger one is refused rather than cut short. */
export const THEME_FILE_MAX_BYTES = 4 * 1024 * 1024;

@Injectable({ providedIn: 'root' })
export class ThemeShareService {
  readonly #themes = inject(ThemeService);
  readonly #appearance = inject(AppearanceService);
  readonly #custom = inject(CustomThemeService);
  readonly #toasts = inject(ToastCenter);
  readonly #i18n = inject(I18nService);
  readonly #status = signal<ExportStatus>({ kind: 'idle' });

  readonly status = this.#status.asReadonly();
  /** The name typed in the workshop, kept while the window lives. */
  readonly name = signal('');

  #t(key: string, params?: Record<string, unknown>): string {
    return this.#i18n.t(`look.share.${key}`, params);
  }

  async export(): Promise<void> {
    if (this.#status().kind === 'working') return;
    this.#status.set({ kind: 'working' });
    const name = this.name();
    const contents = themeFileText({
      name,
      base: this.#themes.theme(),
      accent: this.#themes.accent(),
      tokens: this.#custom.custom()?.tokens ?? null,
      appearance: this.#appearance.appearance(),
    });
    try {
      const path = await call('local_export_config', { fileName: themeFileName(name), contents });
      this.#status.set({ kind: 'done', path });
      this.#toasts.success(this.#t('exported'), { detail: path, key: 'theme-share' });
    } catch (error) {
      const message = this.#i18n.errorText(error);
      this.#status.set({ kind: 'error', message });
      this.#toasts.error(this.#t('exportFailed'), { detail: message });
    }
  }

  async import(): Promise<void> {
    let text: string;
    try {
      const picked = await call('plugin:dialog|open', {
        options: { multiple: false, filters: [{ name: 'JSON', extensions: ['json'] }] },
      });
      if (typeof picked !== 'string' || picked === '') return;
      const { size } = await call('local_stat', { path: picked });
      if ((size ?? 0) > THEME_FILE_MAX_BYTES) return this.#refuse(this.#t('tooLarge'));
      text = await call('local_read_text', { path: picked, maxBytes: THEME_FILE_MAX_BYTES });
    } catch (error) {
      return this.#refuse(this.#i18n.errorText(error));
    }
    const read = readThemeFile(text);
    if (!read.ok) return this.#refuse(this.#refusalText(read.refusal));
    const { name, base, accent, custom, appearance } = read.theme;
    if (base !== null) this.#themes.select(base);
    if (accent !== null) this.#themes.restoreAccent(accent);
    this.#custom.set(custom);
    if (appearance !== null) this.#appearance.set(appearance);
    this.#toasts.success(this.#t('imported'), { detail: name, key: 'theme-share' });
  }

  #refuse(detail: string): void {
    this.#toasts.error(this.#t('refused'), { detail, key: 'theme-share' });
  }

  #refusalText(refusal: ThemeFileRefusal): string {
    switch (refusal.reason) {
      case 'unreadable':
        return this.#t('unreadable');
      case 'foreign':
        return this.#t('foreign');
      case 'member':
        return this.#t('wrongMember', { name: refusal.member });
      case 'token':
        return this.#t('wrongToken', { name: refusal.member });
    }
  }
}

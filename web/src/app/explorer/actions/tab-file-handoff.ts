// The tab's file hand-off for the tools beside the explorer: the explorer's own download and copy, on this tab's
// session. The actions come with the explorer's chunk, fetched on first use, so the tab host stays small.
import { Injectable, Injector, inject } from '@angular/core';
import { I18nService } from '../../core/i18n/i18n.service';
import { ToastCenter } from '../../core/toasts/toast-center';
import type { FileHandoff } from '../../sessions/file-handoff';
import { RemoteSession } from '../../sessions/remote-session';
import type { FileActions } from './file-actions';

@Injectable()
export class TabFileHandoff implements FileHandoff {
  readonly #remote = inject(RemoteSession);
  readonly #injector = inject(Injector);
  readonly #toasts = inject(ToastCenter);
  readonly #i18n = inject(I18nService);

  async download(remotePath: string, name: string, size: number): Promise<boolean> {
    const files = await this.#files();
    return files ? files.download(this.#remote, { name, isDir: false, size }, false, remotePath) : false;
  }

  async copyPath(text: string): Promise<void> {
    await (await this.#files())?.copyPath(text);
  }

  async #files(): Promise<FileActions | null> {
    try {
      const { FileActions } = await import('./file-actions');
      return this.#injector.get(FileActions);
    } catch {
      this.#toasts.error(this.#i18n.t('app.loadFailed'), { key: 'load-failure' });
      return null;
    }
  }
}

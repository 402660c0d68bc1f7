// The tab's file hand-off for the tools beside the explorer: the explorer's own download and copy, on this tab's
// session.
import { Injectable, inject } from '@angular/core';
import type { FileHandoff } from '../../sessions/file-handoff';
import { RemoteSession } from '../../sessions/remote-session';
import { FileActions } from './file-actions';

@Injectable()
export class TabFileHandoff implements FileHandoff {
  readonly #remote = inject(RemoteSession);
  readonly #files = inject(FileActions);

  download(remotePath: string, name: string, size: number): Promise<boolean> {
    return this.#files.download(this.#remote, { name, isDir: false, size }, false, remotePath);
  }

  copyPath(text: string): Promise<void> {
    return this.#files.copyPath(text);
  }
}

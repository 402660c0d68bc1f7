// One tab's side of the application-wide file clipboard: it mirrors the clip the back end keeps, puts selections in
// it, and performs pastes and drops. (Skeleton: the surface views code against; the bodies come with its own work.)
import { Injectable, computed, signal } from '@angular/core';

export type ClipMode = 'copy' | 'cut';

export interface ClipEntry {
  readonly name: string;
  readonly isDir: boolean;
}

export interface Clip {
  readonly mode: ClipMode;
  /** The source connection id, or "disk://local". */
  readonly connectionId: string;
  readonly host: string;
  readonly fromDir: string;
  readonly entries: readonly ClipEntry[];
}

/** A drag of remote entries from another window or tab. */
export interface DropPayload {
  readonly connectionId: string;
  readonly host: string;
  readonly fromDir: string;
  readonly copy: boolean;
  readonly entries: readonly ClipEntry[];
}

@Injectable()
export class ClipboardBridge {
  readonly #clipped = signal<Clip | null>(null);
  readonly clipped = this.#clipped.asReadonly();
  readonly hasContent = computed(() => this.clipped() !== null);
  readonly count = computed(() => this.clipped()?.entries.length ?? 0);
  readonly mode = computed(() => this.clipped()?.mode ?? null);
  readonly fromDisk = computed(() => this.clipped()?.connectionId === 'disk://local');
  /** Names shown dimmed in this tab's server pane. */
  readonly cutNames = computed<ReadonlySet<string>>(() => new Set());
  /** Names shown dimmed in the local pane. */
  readonly cutNamesLocal = computed<ReadonlySet<string>>(() => new Set());

  copy(entries: readonly ClipEntry[]): void {
    void entries;
  }

  cut(entries: readonly ClipEntry[]): void {
    void entries;
  }

  copyLocal(entries: readonly ClipEntry[]): void {
    void entries;
  }

  cutLocal(entries: readonly ClipEntry[]): void {
    void entries;
  }

  clear(): void {}

  /** Into the tab's current remote folder; the number of items done. */
  pasteHere(): Promise<number> {
    return Promise.resolve(0);
  }

  receiveDrop(payload: DropPayload, dir: string): Promise<number> {
    void payload;
    void dir;
    return Promise.resolve(0);
  }

  /** A clip taken from the local disk into a local folder. */
  pasteOnDisk(dir: string, fromClipboard = true): Promise<number> {
    void dir;
    void fromClipboard;
    return Promise.resolve(0);
  }

  /** A drag inside the local disk. */
  dropOnDisk(entries: readonly ClipEntry[], fromDir: string, dir: string, copy: boolean): Promise<number> {
    void entries;
    void fromDir;
    void dir;
    void copy;
    return Promise.resolve(0);
  }

  pasteInto(clip: Clip, dir: string, fromClipboard: boolean): Promise<number> {
    void clip;
    void dir;
    void fromClipboard;
    return Promise.resolve(0);
  }
}

// One tab's side of the application-wide file clipboard: it mirrors the clip the back end keeps, puts selections in
// it, and performs pastes and drops: on the tab's own server by server-side copy or rename, from another server
// through the transfer bridge, and on the local disk by local copy or rename. One instance per tab, provided by the
// tab host.
import { DestroyRef, Injectable, computed, inject, signal } from '@angular/core';
import { injectBatchProgress } from '../../core/batch/batch-progress';
import { call } from '../../core/commands';
import { announceDirChanged } from '../../core/cross-window';
import { I18nService } from '../../core/i18n/i18n.service';
import { listenWhileAlive } from '../../core/owned-listen';
import { ToastCenter } from '../../core/toasts/toast-center';
import { serverKey } from '../../sessions/connect-request';
import { RemoteSession } from '../../sessions/remote-session';
import { LOCAL_DISK_ID, LocalFiles } from '../local/local-files';
import { BridgePaste } from '../clipboard/bridge-paste';
import { isClip, sameClip, type Clip, type ClipEntry, type ClipMode, type DropPayload } from '../clipboard/clip';
import { LocalPaste } from '../clipboard/local-paste';
import { ConflictSettler } from '../clipboard/paste-conflicts';
import { PasteReport } from '../clipboard/paste-report';
import { SameServerPaste } from '../clipboard/same-server-paste';

export type { Clip, ClipEntry, ClipMode, DropPayload } from '../clipboard/clip';

/** "/srv/" and "/srv" are the same folder. */
function bare(path: string): string {
  return path.length > 1 ? path.replace(/\/+$/, '') || '/' : path;
}

@Injectable()
export class ClipboardBridge {
  readonly #remote = inject(RemoteSession);
  readonly #local = inject(LocalFiles);
  readonly #toasts = inject(ToastCenter);
  readonly #i18n = inject(I18nService);
  readonly #batch = injectBatchProgress('paste');
  readonly #conflicts = new ConflictSettler();
  readonly #sameServer = new SameServerPaste(this.#conflicts);
  readonly #bridge = new BridgePaste(this.#conflicts);
  readonly #onDisk = new LocalPaste(this.#conflicts);
  readonly #report = new PasteReport();
  /** Only the latest read may land: an older answer must not bring back a clip changed since. */
  #ticket = 0;

  readonly #clipped = signal<Clip | null>(null);
  readonly clipped = this.#clipped.asReadonly();
  readonly hasContent = computed(() => this.clipped() !== null);
  readonly count = computed(() => this.clipped()?.entries.length ?? 0);
  readonly mode = computed(() => this.clipped()?.mode ?? null);
  readonly fromDisk = computed(() => this.clipped()?.connectionId === LOCAL_DISK_ID);
  /** Names shown dimmed in this tab's server pane. */
  readonly cutNames = computed<ReadonlySet<string>>(() =>
    this.#cutIn(this.#remote.connectionId(), this.#remote.currentPath()),
  );
  /** Names shown dimmed in the local pane. */
  readonly cutNamesLocal = computed<ReadonlySet<string>>(() => this.#cutIn(LOCAL_DISK_ID, this.#local.currentPath()));

  constructor() {
    listenWhileAlive('clipboard:changed', () => void this.#reload(), inject(DestroyRef));
    void this.#reload();
  }

  // ---- putting -----------------------------------------------------------------------------------------------------

  copy(entries: readonly ClipEntry[], fromDir?: string): void {
    this.#put('copy', entries, false, fromDir);
  }

  cut(entries: readonly ClipEntry[], fromDir?: string): void {
    this.#put('cut', entries, false, fromDir);
  }

  copyLocal(entries: readonly ClipEntry[], fromDir?: string): void {
    this.#put('copy', entries, true, fromDir);
  }

  cutLocal(entries: readonly ClipEntry[], fromDir?: string): void {
    this.#put('cut', entries, true, fromDir);
  }

  clear(): void {
    this.#ticket++;
    this.#clipped.set(null);
    void call('clip_clear').catch(() => {});
  }

  // ---- pasting -----------------------------------------------------------------------------------------------------

  /** Into the tab's current remote folder; the number of items done. */
  pasteHere(): Promise<number> {
    const clip = this.clipped();
    return clip ? this.pasteInto(clip, this.#remote.currentPath(), true) : Promise.resolve(0);
  }

  receiveDrop(payload: DropPayload, dir: string): Promise<number> {
    if (!this.#remote.can.serverCopy) {
      this.#toasts.error(this.#t('dropFtp'), { detail: this.#t('dropFtpDetail'), key: 'drop-ftp' });
      return Promise.resolve(0);
    }
    const clip: Clip = {
      mode: payload.copy ? 'copy' : 'cut',
      connectionId: payload.connectionId,
      host: payload.host,
      fromDir: payload.fromDir,
      entries: payload.entries,
    };
    return this.pasteInto(clip, dir, false);
  }

  /** A clip taken from the local disk into a local folder. */
  pasteOnDisk(dir: string, fromClipboard = true): Promise<number> {
    const clip = this.clipped();
    if (!clip || clip.connectionId !== LOCAL_DISK_ID) return Promise.resolve(0);
    return this.#pasteLocally(clip, dir, fromClipboard);
  }

  /** A drag inside the local disk. */
  dropOnDisk(entries: readonly ClipEntry[], fromDir: string, dir: string, copy: boolean): Promise<number> {
    const clip: Clip = {
      mode: copy ? 'copy' : 'cut',
      connectionId: LOCAL_DISK_ID,
      host: this.#t('thisComputer'),
      fromDir,
      entries: entries.map(({ name, isDir }) => ({ name, isDir })),
    };
    return this.#pasteLocally(clip, dir, false);
  }

  async pasteInto(clip: Clip, dir: string, fromClipboard: boolean): Promise<number> {
    // Uploads are the explorer's: a clip from the local disk never reaches a server from here.
    if (clip.connectionId === LOCAL_DISK_ID || clip.entries.length === 0) return 0;
    const here = this.#remote.connectionId();
    if (here === null) return 0;
    const sameServer = serverKey(clip.connectionId) === serverKey(here);
    if (sameServer && bare(clip.fromDir) === bare(dir)) {
      this.#refuseSameFolder(clip.mode);
      return 0;
    }

    const cut = clip.mode === 'cut';
    const tally = await this.#batch.run(
      clip.entries.length,
      {
        working: this.#t(cut ? 'batch.moving' : 'batch.copying'),
        counting: (done, total) => this.#t(cut ? 'batch.movedCount' : 'batch.copiedCount', { done, total }),
        stop: this.#t('batch.stop'),
      },
      async (itemDone, stopRequested) => {
        if (sameServer) {
          const result = await this.#sameServer.run(clip, dir, itemDone, stopRequested);
          if (cut && fromClipboard) this.#consume(clip);
          await this.#remote.refresh();
          this.#report.items(result, clip.mode, dir);
          return result;
        }
        const result = await this.#bridge.run(clip, dir, itemDone, stopRequested);
        if (cut && fromClipboard && result.done > 0) this.#consume(clip);
        await this.#remote.refresh();
        this.#report.bridge(result, clip.mode, clip.host, dir);
        return result;
      },
    );
    if (tally === 'busy') {
      this.#toasts.info(this.#t('batch.busy'), { detail: this.#t('batch.busyDetail') });
      return 0;
    }

    if (tally.done > 0) {
      // Other tabs and windows showing these folders refresh themselves.
      const session = this.#remote.sessionId;
      void announceDirChanged(session, serverKey(here), dir);
      if (cut) void announceDirChanged(session, serverKey(clip.connectionId), clip.fromDir);
    }
    return tally.done;
  }

  // ---- inside ------------------------------------------------------------------------------------------------------

  async #reload(): Promise<void> {
    const ticket = ++this.#ticket;
    let clip: Clip | null;
    try {
      const answer = await call('clip_get');
      clip = isClip(answer) ? answer : null;
    } catch {
      clip = null;
    }
    if (ticket === this.#ticket) this.#clipped.set(clip);
  }

  /** `fromDir`, when given, is the folder the entries were picked in; else the pane's current one. */
  #put(mode: ClipMode, entries: readonly ClipEntry[], local: boolean, fromDir?: string): void {
    const connectionId = local ? LOCAL_DISK_ID : this.#remote.connectionId();
    if (entries.length === 0 || connectionId === null) return;
    const clip: Clip = {
      mode,
      connectionId,
      host: local ? this.#t('thisComputer') : this.#remote.host(),
      fromDir: fromDir ?? (local ? this.#local.currentPath() : this.#remote.currentPath()),
      entries: entries.map(({ name, isDir }) => ({ name, isDir })),
    };
    this.#ticket++;
    this.#clipped.set(clip);
    // The event that follows brings every tab of every window up to date.
    void call('clip_set', { clip }).catch(() => {});
    const what = entries.length === 1 ? entries[0].name : this.#t('put.many', { count: entries.length });
    this.#toasts.success(this.#t(mode === 'cut' ? 'put.cut' : 'put.copy', { what }), {
      detail: this.#t('put.detail'),
      key: 'clipboard',
    });
  }

  async #pasteLocally(clip: Clip, dir: string, fromClipboard: boolean): Promise<number> {
    if (clip.entries.length === 0) return 0;
    if (bare(clip.fromDir) === bare(dir)) {
      this.#refuseSameFolder(clip.mode);
      return 0;
    }
    const tally = await this.#onDisk.run(clip, dir);
    if (clip.mode === 'cut' && fromClipboard) this.#consume(clip);
    await this.#local.refresh();
    this.#report.items(tally, clip.mode, dir);
    return tally.done;
  }

  /** A pasted cut is used up, unless the clipboard has been given something else meanwhile. */
  #consume(clip: Clip): void {
    if (sameClip(this.clipped(), clip)) this.clear();
  }

  #refuseSameFolder(mode: ClipMode): void {
    this.#toasts.error(this.#t(mode === 'cut' ? 'sameFolder.cut' : 'sameFolder.copy'));
  }

  #cutIn(connectionId: string | null, dir: string): ReadonlySet<string> {
    const clip = this.clipped();
    if (!clip || clip.mode !== 'cut' || connectionId === null) return new Set();
    if (clip.connectionId !== connectionId || clip.fromDir !== dir) return new Set();
    return new Set(clip.entries.map((entry) => entry.name));
  }

  #t(key: string, params?: Record<string, unknown>): string {
    return this.#i18n.t(`explorer.clipboard.${key}`, params);
  }
}

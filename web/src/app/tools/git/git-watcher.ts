// The tab session's git watcher: which folder it follows (the shell's once the terminal reports one, else the
// explorer's), the debounced status of that folder, the explorer's own folder while the shell is elsewhere, the
// reads of the panel, and one action at a time with its failure worded.
import { DestroyRef, Injectable, computed, effect, inject, signal, untracked } from '@angular/core';
import { rawText } from '../../core/errors';
import type {
  GitAction,
  GitActionKind,
  GitBranch,
  GitCommitDetail,
  GitDiffSide,
  GitFileDiff,
  GitLogPage,
  GitStatus,
} from '../../core/git-records';
import { I18nService } from '../../core/i18n/i18n.service';
import { ActivityJournal } from '../../core/journal/activity-journal';
import { ToastCenter } from '../../core/toasts/toast-center';
import { SHELL_FOLDER, type GitView, type ShellGitStatus } from '../../sessions/git-view';
import { RemoteSession } from '../../sessions/remote-session';
import { NO_GIT_MARKER, decodeGitFailure, inside, statusHolding } from './git-errors';
import { addGitTexts } from '../tools-texts';

/** Between a change of folder and the status request. */
export const STATUS_DEBOUNCE_MS = 200;

export interface ExplorerOwn {
  readonly path: string;
  readonly status: GitStatus | null;
}

export interface GitTarget {
  readonly connectionId: string;
  readonly root: string;
}

interface ShellAnswer {
  readonly status: GitStatus | null;
  readonly asked: string;
  readonly shell: boolean;
}

const EMPTY_PAGE: GitLogPage = { commits: [], more: false };

@Injectable()
export class GitWatcher implements GitView {
  readonly #texts = addGitTexts();
  readonly #remote = inject(RemoteSession);
  readonly #shell = inject(SHELL_FOLDER, { optional: true });
  readonly #journal = inject(ActivityJournal);
  readonly #toasts = inject(ToastCenter);
  readonly #i18n = inject(I18nService);

  readonly status = signal<GitStatus | null>(null);
  readonly statusFor = signal<string | null>(null);
  readonly loading = signal(false);
  readonly absent = signal(false);
  readonly acting = signal<GitActionKind | null>(null);
  readonly panelOpen = signal(false);
  readonly explorerOwn = signal<ExplorerOwn | null>(null);
  /** The last answer, the folder it was asked for and whether that was the shell's: a new record per answer. */
  readonly #answer = signal<ShellAnswer | null>(null);

  /** The session runs over SSH: git is read there only. */
  readonly ssh = computed(() => this.#remote.connectionId() !== null && this.#remote.can.shell);
  readonly followsShell = computed(() => this.#shell?.integrated() === true && this.#shell.shellCwd() !== null);
  readonly source = computed(() =>
    this.followsShell() ? (this.#shell?.shellCwd() ?? null) : this.#remote.currentPath() || null,
  );
  readonly explorerStatus = computed(() => {
    const path = this.#remote.currentPath();
    const status = this.status();
    if (status && inside(status.root, path)) return status;
    const own = this.explorerOwn();
    return own?.path === path ? own.status : null;
  });
  readonly shellStatus = computed<ShellGitStatus | null>(() => {
    const answer = this.#answer();
    if (!this.followsShell() || !answer?.shell) return null;
    return { branch: answer.status?.branch ?? '', root: answer.status?.root ?? null, asked: answer.asked };
  });
  readonly inRepo = computed(() => this.status() !== null);
  readonly dirty = computed(() => this.status()?.files.length ?? 0);
  readonly target = computed<GitTarget | null>(() => {
    const connectionId = this.#remote.connectionId();
    const status = this.status();
    return connectionId !== null && status !== null ? { connectionId, root: status.root } : null;
  });

  #timer: ReturnType<typeof setTimeout> | null = null;
  #explorerTimer: ReturnType<typeof setTimeout> | null = null;
  #asked = 0;
  #explorerAsked = 0;
  #alive = true;

  constructor() {
    const destroyRef = inject(DestroyRef);
    const focus = (): void => {
      if (this.panelOpen()) this.poke();
    };
    globalThis.addEventListener?.('focus', focus);
    destroyRef.onDestroy(() => {
      this.#alive = false;
      this.#stop();
      globalThis.removeEventListener?.('focus', focus);
    });

    effect(() => {
      const connectionId = this.#remote.connectionId();
      const settled = this.#remote.settled();
      const ssh = this.ssh();
      const source = this.source();
      // Once the shell is followed its folder is asked again, even when the explorer's was the same.
      this.followsShell();
      untracked(() => {
        if (connectionId === null) {
          this.absent.set(false);
          this.panelOpen.set(false);
        }
        if (connectionId === null || !settled || !ssh || source === null) {
          this.#stop();
          this.status.set(null);
          this.statusFor.set(null);
          this.explorerOwn.set(null);
          this.#answer.set(null);
          this.loading.set(false);
          return;
        }
        this.#schedule();
      });
    });

    // While the panel follows the shell, the explorer's folder elsewhere is asked on its own for the server pane.
    effect(() => {
      const path = this.#remote.currentPath();
      const status = this.status();
      const apart = this.followsShell() && this.ssh() && path !== '' && !(status && inside(status.root, path));
      untracked(() => {
        if (!apart) {
          this.#stopExplorer();
          this.explorerOwn.set(null);
        } else if (this.explorerOwn()?.path !== path) this.#scheduleExplorer();
      });
    });
  }

  togglePanel(): void {
    this.setPanelOpen(!this.panelOpen());
  }

  setPanelOpen(open: boolean): void {
    if (this.panelOpen() === open) return;
    this.panelOpen.set(open);
    // Asked again with the line counts the panel shows.
    if (open) this.poke();
  }

  poke(): void {
    if (this.#watching()) this.#schedule();
    if (this.explorerOwn()?.path === this.#remote.currentPath()) this.#scheduleExplorer();
  }

  async refreshNow(): Promise<void> {
    if (!this.#watching() || this.absent()) return;
    this.#clearTimer();
    await this.#ask();
  }

  /** The status whose work tree holds the path: the watched one or the explorer's own. */
  repoFor(path: string): GitStatus | null {
    return statusHolding(path, this.status(), this.explorerOwn()?.status);
  }

  async branches(): Promise<GitBranch[]> {
    const target = this.target();
    if (!target) return [];
    return this.#remote.fs().gitBranches(target.connectionId, target.root);
  }

  async log(skip: number): Promise<GitLogPage> {
    const target = this.target();
    if (!target) return EMPTY_PAGE;
    return this.#remote.fs().gitLog(target.connectionId, target.root, skip);
  }

  async commit(hash: string): Promise<GitCommitDetail | null> {
    const target = this.target();
    if (!target) return null;
    return this.#remote.fs().gitCommit(target.connectionId, target.root, hash);
  }

  async diff(path: string, side: GitDiffSide): Promise<GitFileDiff | null> {
    const target = this.target();
    if (!target) return null;
    return this.#remote.fs().gitDiff(target.connectionId, target.root, path, side);
  }

  /** False when another action runs, without a repository, or when git refused (the toast says why). */
  async act(action: GitAction): Promise<boolean> {
    const target = this.target();
    if (this.acting() !== null || !target) return false;
    this.acting.set(action.kind);
    try {
      await this.#remote.fs().gitAct(target.connectionId, target.root, action);
      return true;
    } catch (error) {
      if (this.#alive) {
        const failure = decodeGitFailure(rawText(error));
        if (failure.key === null) this.#toasts.error(failure.detail);
        else
          this.#toasts.error(this.#i18n.t(failure.key), failure.detail === '' ? undefined : { detail: failure.detail });
      }
      return false;
    } finally {
      this.acting.set(null);
      void this.refreshNow();
    }
  }

  /** The committed text of a file, or null (no git, no commit of it, a cut answer). */
  async headContent(path: string, root: string): Promise<string | null> {
    const connectionId = this.#remote.connectionId();
    if (connectionId === null || !this.ssh() || this.absent()) return null;
    try {
      return await this.#remote.fs().gitShowHead(connectionId, root, path);
    } catch {
      return null;
    }
  }

  #watching(): boolean {
    return this.#alive && this.#remote.settled() && this.ssh() && this.source() !== null;
  }

  #schedule(): void {
    if (this.absent() || !this.#alive) return;
    this.#clearTimer();
    this.#timer = setTimeout(() => {
      this.#timer = null;
      void this.#ask();
    }, STATUS_DEBOUNCE_MS);
  }

  #scheduleExplorer(): void {
    if (this.absent() || !this.#alive) return;
    this.#stopExplorer();
    this.#explorerTimer = setTimeout(() => {
      this.#explorerTimer = null;
      void this.#askExplorer();
    }, STATUS_DEBOUNCE_MS);
  }

  async #ask(): Promise<void> {
    const connectionId = this.#remote.connectionId();
    const path = this.source();
    if (connectionId === null || path === null) return;
    const shell = this.followsShell();
    const asked = ++this.#asked;
    this.loading.set(true);
    let status: GitStatus | null;
    try {
      status = await this.#remote.fs().gitStatus(connectionId, path, this.panelOpen());
    } catch (error) {
      if (!this.#alive || asked !== this.#asked) return;
      this.loading.set(false);
      this.#failed(error, path);
      return;
    }
    if (!this.#alive || asked !== this.#asked) return;
    this.loading.set(false);
    this.status.set(status);
    this.statusFor.set(path);
    this.#answer.set({ status, asked: path, shell });
    if (status === null) this.panelOpen.set(false);
  }

  async #askExplorer(): Promise<void> {
    const connectionId = this.#remote.connectionId();
    const path = this.#remote.currentPath();
    if (connectionId === null || path === '') return;
    const asked = ++this.#explorerAsked;
    let status: GitStatus | null;
    try {
      status = await this.#remote.fs().gitStatus(connectionId, path, false);
    } catch (error) {
      if (!this.#alive || asked !== this.#explorerAsked) return;
      if (rawText(error).includes(NO_GIT_MARKER)) this.#noGit();
      else this.explorerOwn.set({ path, status: null });
      return;
    }
    if (!this.#alive || asked !== this.#explorerAsked) return;
    this.explorerOwn.set({ path, status });
  }

  #failed(error: unknown, path: string): void {
    if (rawText(error).includes(NO_GIT_MARKER)) {
      this.#noGit();
      return;
    }
    const message = this.#i18n.errorText(error);
    this.#journal.log(
      'error',
      'remote',
      path,
      this.#i18n.t('git.journalError', { detail: message }),
      false,
      this.#remote.sessionId,
    );
    this.status.set(null);
    this.statusFor.set(path);
  }

  #noGit(): void {
    this.absent.set(true);
    this.status.set(null);
    this.explorerOwn.set(null);
    this.#stop();
  }

  #clearTimer(): void {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
  }

  #stopExplorer(): void {
    if (this.#explorerTimer !== null) clearTimeout(this.#explorerTimer);
    this.#explorerTimer = null;
  }

  #stop(): void {
    this.#clearTimer();
    this.#stopExplorer();
    ++this.#asked;
    ++this.#explorerAsked;
  }
}

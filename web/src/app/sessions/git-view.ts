// How the explorer shows a tab's git state without knowing the area that follows it: the tab host provides the tab's
// watcher under GIT_VIEW, the app root the components that draw it under GIT_WIDGETS, and the tab's shell tells
// where it stands under SHELL_FOLDER.
import { InjectionToken, type Signal, type Type } from '@angular/core';

export interface GitView {
  /** The watched folder lies in a work tree. */
  readonly inRepo: Signal<boolean>;
  readonly panelOpen: Signal<boolean>;
  setPanelOpen(open: boolean): void;
  /** Asks the status again soon (after a terminal command, a window focus). */
  poke(): void;
  /** Each status answer, a new record every time, while the watcher follows the shell; null while it does not. */
  readonly shellStatus: Signal<ShellGitStatus | null>;
}

/** A status of the shell's folder as the command blocks read it. */
export interface ShellGitStatus {
  /** Empty outside a work tree. */
  readonly branch: string;
  /** The work tree's top folder; null outside one. */
  readonly root: string | null;
  /** The folder the status was asked for. */
  readonly asked: string;
}

export const GIT_VIEW = new InjectionToken<GitView>('GIT_VIEW');

/** Where a chip stands: the server pane's header opens the git menu, the terminal bar toggles the panel. */
export type GitChipPlace = 'pane' | 'terminal';

export interface GitWidgets {
  /** Takes the inputs `session` (TabSession) and `place` (GitChipPlace); loaded on first use. */
  readonly chip: () => Promise<Type<unknown>>;
  /** Takes the input `session`; loaded on first use. */
  readonly panel: () => Promise<Type<unknown>>;
}

export const GIT_WIDGETS = new InjectionToken<GitWidgets | null>('GIT_WIDGETS', { factory: () => null });

/** What the tab's shell reports of its folder; `integrated` once its prompts are heard. */
export interface ShellFolder {
  readonly integrated: Signal<boolean>;
  readonly shellCwd: Signal<string | null>;
}

export const SHELL_FOLDER = new InjectionToken<ShellFolder>('SHELL_FOLDER');

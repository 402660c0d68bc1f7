// How another page follows a server file in the tab's live tail without knowing the area that runs it: the tab host
// provides the tab's tail under this token. A tab follows one file at a time.
import { InjectionToken, type Signal } from '@angular/core';

export interface FollowedLine {
  /** Numbered as they arrive, never reset. */
  readonly seq: number;
  readonly text: string;
}

export interface LogFollow {
  /** The file followed, or last followed; null when none. */
  readonly path: Signal<string | null>;
  /** Its complete lines, the most recent ones only. */
  readonly lines: Signal<readonly FollowedLine[]>;
  readonly running: Signal<boolean>;
  readonly error: Signal<string | null>;
  /** Follows the file from its last lines, replacing any earlier follow. */
  open(path: string): Promise<void>;
  /** Stops following; the lines stay. */
  close(): void;
}

export const LOG_FOLLOW = new InjectionToken<LogFollow>('LOG_FOLLOW');

// Before a connected session is left: what was done during the visit, and the user's answer.
import { Injectable, inject, signal } from '@angular/core';
import { I18nService } from '../core/i18n/i18n.service';
import { ActivityJournal, type JournalKind } from '../core/journal/activity-journal';
import { shownName } from '../core/shown-name';
import type { RemoteSession } from './remote-session';

export type LeaveTone = 'ok' | 'accent' | 'warn' | 'err';

export interface LeaveLine {
  kind: string;
  text: string;
  where: string;
  tone: LeaveTone;
}

export interface LeaveQuestion {
  host: string;
  address: string;
  prod: boolean;
  lines: LeaveLine[];
}

/** The kinds a leave question counts, with their tone; the texts are `leave.kinds.<kind>.one` and `.many`. */
const TONES: Partial<Record<JournalKind, LeaveTone>> = {
  upload: 'ok',
  download: 'ok',
  mkdir: 'ok',
  edit: 'accent',
  rename: 'accent',
  remove: 'warn',
  cancel: 'warn',
  resume: 'accent',
  module: 'accent',
  script: 'accent',
};

/** More than two components become "…/" and the last two. */
export function shortPlace(path: string): string {
  const parts = path.split('/').filter((part) => part !== '');
  return parts.length > 2 ? `…/${parts.slice(-2).join('/')}` : path;
}

@Injectable({ providedIn: 'root' })
export class LeaveConfirmation {
  readonly #journal = inject(ActivityJournal);
  readonly #i18n = inject(I18nService);
  readonly #state = signal<LeaveQuestion | null>(null);
  #answer: ((leave: boolean) => void) | null = null;
  /** Counts a session's running transfers; the transfer queue plugs itself in here. */
  activeTransfers: (session: RemoteSession) => number = () => 0;

  readonly state = this.#state.asReadonly();

  linesFor(session: RemoteSession): LeaveLine[] {
    const t = (key: string, count: number) => this.#i18n.t(key, { count });
    const lines: LeaveLine[] = this.#journal.since(session.connectedAt(), session.sessionId).map((summary) => {
      const tone = TONES[summary.kind];
      const form = summary.count > 1 ? 'many' : 'one';
      return {
        kind: summary.kind,
        text: tone ? t(`leave.kinds.${summary.kind}.${form}`, summary.count) : `${summary.count} ${summary.kind}`,
        where: shownName(shortPlace(summary.sample)),
        tone: tone ?? 'accent',
      };
    });
    const running = this.activeTransfers(session);
    if (running > 0) {
      lines.push({
        kind: 'transfer',
        text: t(running > 1 ? 'leave.runningMany' : 'leave.runningOne', running),
        where: this.#i18n.t('leave.resumable'),
        tone: 'err',
      });
    }
    return lines;
  }

  confirmLeave(session: RemoteSession): Promise<boolean> {
    const lines = this.linesFor(session);
    if (lines.length === 0) return Promise.resolve(true);
    this.settle(false);
    this.#state.set({
      host: session.host(),
      address: `${session.protocol()}://${session.host()}`,
      prod: session.environment() === 'prod',
      lines,
    });
    return new Promise((resolve) => (this.#answer = resolve));
  }

  settle(leave: boolean): void {
    const answer = this.#answer;
    this.#answer = null;
    this.#state.set(null);
    answer?.(leave);
  }
}

// Before a connected session is left: what was done during the visit, and the user's answer.
import { Injectable, inject, signal } from '@angular/core';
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

const LABELS: Partial<Record<JournalKind, readonly [string, string, LeaveTone]>> = {
  upload: ['fichier envoyé', 'fichiers envoyés', 'ok'],
  download: ['fichier téléchargé', 'fichiers téléchargés', 'ok'],
  mkdir: ['dossier créé', 'dossiers créés', 'ok'],
  edit: ['fichier modifié', 'fichiers modifiés', 'accent'],
  rename: ['élément renommé ou déplacé', 'éléments renommés ou déplacés', 'accent'],
  remove: ['élément supprimé', 'éléments supprimés', 'warn'],
  cancel: ['transfert annulé', 'transferts annulés', 'warn'],
  resume: ['transfert repris', 'transferts repris', 'accent'],
  module: ['action de module', 'actions de module', 'accent'],
  script: ['script lancé', 'scripts lancés', 'accent'],
};

/** More than two components become "…/" and the last two. */
export function shortPlace(path: string): string {
  const parts = path.split('/').filter((part) => part !== '');
  return parts.length > 2 ? `…/${parts.slice(-2).join('/')}` : path;
}

@Injectable({ providedIn: 'root' })
export class LeaveConfirmation {
  readonly #journal = inject(ActivityJournal);
  readonly #state = signal<LeaveQuestion | null>(null);
  #answer: ((leave: boolean) => void) | null = null;
  /** Counts a session's running transfers; the transfer queue plugs itself in here. */
  activeTransfers: (session: RemoteSession) => number = () => 0;

  readonly state = this.#state.asReadonly();

  linesFor(session: RemoteSession): LeaveLine[] {
    const lines: LeaveLine[] = this.#journal.since(session.connectedAt(), session.sessionId).map((summary) => {
      const [one, many, tone] = LABELS[summary.kind] ?? [summary.kind, summary.kind, 'accent' as const];
      return {
        kind: summary.kind,
        text: `${summary.count} ${summary.count > 1 ? many : one}`,
        where: shownName(shortPlace(summary.sample)),
        tone,
      };
    });
    const running = this.activeTransfers(session);
    if (running > 0) {
      lines.push({
        kind: 'transfer',
        text: `${running} transfert${running > 1 ? 's' : ''} en cours`,
        where: 'reprise possible',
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

// The transfers of the window's first tab, for those who follow their ends (the modules' "transfer-done") without
// reaching into the explorer. The explorer's transfer list provides it; until then there are none.
import { InjectionToken, signal, type Signal } from '@angular/core';

/** What a follower sees of one transfer. */
export interface FollowedTransfer {
  readonly id: string;
  readonly name: string;
  readonly direction: string;
  readonly status: string;
  readonly remotePath: string;
  readonly localPath: string;
  /** Announced by the progress events; 0 until known. */
  readonly total: number;
  readonly transferred: number;
}

export interface FirstTabTransfers {
  /** The first tab's id, or null without tabs. */
  readonly session: string | null;
  /** Its transfers newest first, or null while the tab has no transfer list yet. */
  readonly transfers: readonly FollowedTransfer[] | null;
}

export const FIRST_TAB_TRANSFERS = new InjectionToken<Signal<FirstTabTransfers>>('FIRST_TAB_TRANSFERS', {
  providedIn: 'root',
  factory: () => signal<FirstTabTransfers>({ session: null, transfers: null }).asReadonly(),
});

// Whether a tab can offer a terminal, asked by the panel registry, the explorer page and the folder menus alike: kept
// here, below all of them, so none imports another for it.
import type { TabSession } from '../../sessions/tab-session';

/** The tab's connection can carry a shell. */
export function hasShell(session: TabSession | null | undefined): boolean {
  const remote = session?.remote();
  return remote != null && remote.connectionId() !== null && remote.can.shell;
}

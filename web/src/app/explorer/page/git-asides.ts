// The git panel as an aside of a terminal panel: "git" beside "terminal" for the first displayed tab, "git2" beside
// "terminal2" for the second, while that tab's panel is open and it is in a repository.
import type { PanelAside } from '../../workbench/dock/dock-service';
import { GIT_VIEW } from '../../sessions/git-view';
import type { TabSession } from '../../sessions/tab-session';

export interface GitAside {
  readonly session: TabSession;
  readonly name: string;
}

const ASIDES: readonly (readonly [panel: string, name: string])[] = [
  ['terminal', 'git'],
  ['terminal2', 'git2'],
];

/** The asides open now, for the displayed tabs in order. */
export function openGitAsides(displayed: readonly TabSession[]): GitAside[] {
  return ASIDES.flatMap(([, name], index) => {
    const session = displayed[index];
    const view = session?.service(GIT_VIEW);
    return session && view?.panelOpen() && view.inRepo() ? [{ session, name }] : [];
  });
}

/** What the dock is told: each terminal panel with its aside, open or not. */
export function gitAsideMap(open: readonly GitAside[]): Map<string, PanelAside> {
  return new Map(ASIDES.map(([panel, name]) => [panel, { name, open: open.some((aside) => aside.name === name) }]));
}

/** Each aside's content into the dock's column of its name, or back to the holder while that column is not drawn. */
export function placeGitAsides(host: HTMLElement, holder: HTMLElement): void {
  const columns = new Map<string, Element>();
  for (const column of host.querySelectorAll('[data-dock-aside]')) {
    const name = column.getAttribute('data-dock-aside');
    if (name !== null && !columns.has(name)) columns.set(name, column);
  }
  for (const element of host.querySelectorAll<HTMLElement>('[data-git-aside]')) {
    const home = columns.get(element.getAttribute('data-git-aside') ?? '') ?? holder;
    if (element.parentElement !== home) home.append(element);
  }
}

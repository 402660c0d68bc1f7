// Every panel either dock can hold: its icon, the edge it opens at when it has no group to join, and whether it
// only works over an SSH session.

export type Edge = 'left' | 'right' | 'bottom';

export interface PanelInfo {
  readonly icon: string;
  readonly home: Edge;
  readonly needsSsh: boolean;
}

export const PANELS: Readonly<Record<string, PanelInfo>> = {
  local: { icon: 'monitor', home: 'left', needsSsh: false },
  tree: { icon: 'server', home: 'left', needsSsh: false },
  server: { icon: 'folder', home: 'left', needsSsh: false },
  preview: { icon: 'file', home: 'right', needsSsh: true },
  transfers: { icon: 'arrow-down-up', home: 'bottom', needsSsh: false },
  journal: { icon: 'info', home: 'bottom', needsSsh: false },
  logs: { icon: 'logs', home: 'bottom', needsSsh: true },
  terminal: { icon: 'terminal', home: 'bottom', needsSsh: true },
  favorites: { icon: 'star', home: 'left', needsSsh: false },
  server2: { icon: 'server', home: 'left', needsSsh: false },
  terminal2: { icon: 'terminal', home: 'bottom', needsSsh: true },
  modules: { icon: 'layout-grid', home: 'right', needsSsh: false },
  search: { icon: 'search', home: 'right', needsSsh: false },
  trash: { icon: 'trash', home: 'bottom', needsSsh: true },
  tornelDeck: { icon: 'layout-grid', home: 'left', needsSsh: false },
  tornelEditor: { icon: 'edit', home: 'right', needsSsh: false },
  tornelServer: { icon: 'server', home: 'left', needsSsh: false },
  tornelOutput: { icon: 'logs', home: 'bottom', needsSsh: false },
  tornelShell: { icon: 'terminal', home: 'bottom', needsSsh: false },
  tornelRuns: { icon: 'logs', home: 'right', needsSsh: false },
};

const FALLBACK: PanelInfo = { icon: 'file', home: 'left', needsSsh: false };

export function panelInfo(panel: string): PanelInfo {
  return PANELS[panel] ?? FALLBACK;
}

/** The dictionary key of a panel's label; Tornel's shell shares the terminal's. */
export function panelLabelKey(panel: string): string {
  return `workbench.panels.${panel === 'tornelShell' ? 'terminal' : panel}`;
}

/** The share of the whole workspace a panel takes when it opens on its own. */
export function openFraction(panel: string): number {
  return panel === 'favorites' ? 0.14 : 0.24;
}

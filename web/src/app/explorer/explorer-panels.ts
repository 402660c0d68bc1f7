// The explorer's panels, as it registers them with the workbench. The second server pane only applies while two tabs
// are shown side by side; every other one whatever the connection. Call in an injection context.
import { inject } from '@angular/core';
import { TabSessions } from '../sessions/tab-sessions';
import type { PanelDescriptor } from '../workbench/panel-registry';
import { hasShell } from './shared/has-shell';

export function explorerPanels(): PanelDescriptor[] {
  const tabs = inject(TabSessions);
  const slot = () => import('./page/server-slot').then((m) => m.ServerSlot);
  return [
    { id: 'local', icon: 'monitor', home: 'left', load: () => import('./page/local-panel').then((m) => m.LocalPanel) },
    { id: 'tree', icon: 'server', home: 'left', load: () => import('./tree/server-tree').then((m) => m.ServerTree) },
    { id: 'server', icon: 'folder', home: 'left', load: slot },
    { id: 'server2', icon: 'server', home: 'left', applies: () => tabs.displayed().length === 2, load: slot },
    // A tab's terminal is built once by the explorer page and moved into these slots, like its server pane.
    { id: 'terminal', icon: 'terminal', home: 'bottom', applies: () => hasShell(tabs.focused()), load: slot },
    {
      id: 'terminal2',
      icon: 'terminal',
      home: 'bottom',
      applies: () => tabs.displayed().length === 2 && hasShell(tabs.displayed()[1]),
      load: slot,
    },
    {
      id: 'favorites',
      icon: 'star',
      home: 'left',
      load: () => import('./panes/favorites-pane').then((m) => m.FavoritesPane),
    },
    {
      id: 'journal',
      icon: 'info',
      home: 'bottom',
      load: () => import('./panes/activity-log').then((m) => m.ActivityLog),
    },
    // The focused tab's live tail; following needs a shell-capable (SSH) session.
    { id: 'logs', icon: 'scroll-text', home: 'bottom', load: () => import('./logs/log-pane').then((m) => m.LogPane) },
    {
      id: 'transfers',
      icon: 'arrow-down-up',
      home: 'bottom',
      load: () => import('./transfers/transfer-panel').then((m) => m.TransferPanel),
    },
  ];
}

// The explorer's panels, as it registers them with the workbench. The second server pane only applies while two tabs
// are shown side by side; every other one whatever the connection. Call in an injection context.
import { inject } from '@angular/core';
import { TabSessions } from '../sessions/tab-sessions';
import type { PanelDescriptor } from '../workbench/panel-registry';

export function explorerPanels(): PanelDescriptor[] {
  const tabs = inject(TabSessions);
  const slot = () => import('./page/server-slot').then((m) => m.ServerSlot);
  return [
    { id: 'local', icon: 'monitor', home: 'left', load: () => import('./page/local-panel').then((m) => m.LocalPanel) },
    { id: 'tree', icon: 'server', home: 'left', load: () => import('./tree/server-tree').then((m) => m.ServerTree) },
    { id: 'server', icon: 'folder', home: 'left', load: slot },
    { id: 'server2', icon: 'server', home: 'left', applies: () => tabs.displayed().length === 2, load: slot },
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
    {
      id: 'transfers',
      icon: 'arrow-down-up',
      home: 'bottom',
      load: () => import('./transfers/transfer-panel').then((m) => m.TransferPanel),
    },
  ];
}

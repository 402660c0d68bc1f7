// The explorer's panels, as it registers them with the workbench: every one applies whatever the connection.
import type { PanelDescriptor } from '../workbench/panel-registry';

export const EXPLORER_PANELS: readonly PanelDescriptor[] = [
  { id: 'local', icon: 'monitor', home: 'left', load: () => import('./page/local-panel').then((m) => m.LocalPanel) },
  { id: 'tree', icon: 'server', home: 'left', load: () => import('./tree/server-tree').then((m) => m.ServerTree) },
  {
    id: 'server',
    icon: 'folder',
    home: 'left',
    load: () => import('./server-pane/server-pane').then((m) => m.ServerPane),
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
  {
    id: 'transfers',
    icon: 'arrow-down-up',
    home: 'bottom',
    load: () => import('./transfers/transfer-panel').then((m) => m.TransferPanel),
  },
];

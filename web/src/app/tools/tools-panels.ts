// The panels of the tools area, as it registers them with the workbench.
import type { PanelDescriptor } from '../workbench/panel-registry';

export function toolsPanels(): PanelDescriptor[] {
  return [
    {
      id: 'preview',
      icon: 'file',
      home: 'right',
      load: () => import('./preview/preview-panel').then((m) => m.PreviewPanel),
    },
    { id: 'trash', icon: 'trash', home: 'bottom', load: () => import('./trash/trash-pane').then((m) => m.TrashPane) },
    {
      id: 'search',
      icon: 'search',
      home: 'right',
      load: () => import('./search/search-pane').then((m) => m.SearchPane),
    },
  ];
}

// The panels of the tools area, as it registers them with the workbench.
import type { PanelDescriptor } from '../workbench/panel-registry';

export function toolsPanels(): PanelDescriptor[] {
  return [
    { id: 'trash', icon: 'trash', home: 'bottom', load: () => import('./trash/trash-pane').then((m) => m.TrashPane) },
  ];
}

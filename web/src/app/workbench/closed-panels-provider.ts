// What the status bar offers to reopen: the dock's closed panels that an area provides and that apply now.
import { computed, inject, type Provider } from '@angular/core';
import { I18nService } from '../core/i18n/i18n.service';
import { CLOSED_PANELS, type ClosedPanels } from '../sessions/closed-panels';
import { panelInfo, panelLabelKey } from './dock/dock-panels';
import { DOCK } from './dock/dock-token';
import { PanelRegistry } from './panel-registry';

export function provideClosedPanels(): Provider {
  return {
    provide: CLOSED_PANELS,
    useFactory: (): ClosedPanels => {
      const dock = inject(DOCK);
      const registry = inject(PanelRegistry);
      const i18n = inject(I18nService);
      return {
        list: computed(() =>
          dock
            .closedPanels()
            .filter((id) => registry.applies(id))
            .map((id) => ({ id, icon: panelInfo(id).icon, name: i18n.t(panelLabelKey(id)) })),
        ),
        reopen: (id) => {
          dock.openPanel(id);
          dock.reveal(id);
        },
      };
    },
  };
}

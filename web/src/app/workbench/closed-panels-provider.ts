// What the status bar offers to reopen: the closed panels of the dock of the screen shown (the explorer's, or
// Tornel's while its view is open) that an area provides and that apply now.
import { computed, inject, type Provider } from '@angular/core';
import { I18nService } from '../core/i18n/i18n.service';
import { CLOSED_PANELS, type ClosedPanels } from '../sessions/closed-panels';
import { panelInfo, panelLabelKey } from './dock/dock-panels';
import { TornelDockLayout } from './dock/dock-service';
import { DOCK } from './dock/dock-token';
import { TornelView } from './dock/tornel-view';
import { PanelRegistry } from './panel-registry';

export function provideClosedPanels(): Provider {
  return {
    provide: CLOSED_PANELS,
    useFactory: (): ClosedPanels => {
      const explorer = inject(DOCK);
      const tornelDock = inject(TornelDockLayout);
      const tornel = inject(TornelView);
      const shown = () => (tornel.open() ? tornelDock : explorer);
      const registry = inject(PanelRegistry);
      const i18n = inject(I18nService);
      return {
        list: computed(() =>
          shown()
            .closedPanels()
            .filter((id) => registry.applies(id))
            .map((id) => ({ id, icon: panelInfo(id).icon, name: i18n.t(panelLabelKey(id)) })),
        ),
        reopen: (id) => {
          const dock = shown();
          dock.openPanel(id);
          dock.reveal(id);
        },
      };
    },
  };
}

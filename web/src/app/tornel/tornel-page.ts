// The Tornel screen: its own dock (deck, server, output, runs, editor, terminal) over the focused tab's server, and the task dialog.
// It stands in for the explorer's dock, so the dock's components draw the Tornel layout while it lives.
import { addTornelTexts } from './tornel-texts';
import { ChangeDetectionStrategy, Component, DestroyRef, inject } from '@angular/core';
import { ShortcutRegistry } from '../core/shortcuts/shortcut-registry';
import { PaletteCommands } from '../workbench/palette/palette-commands';
import { PanelRegistry, type PanelDescriptor } from '../workbench/panel-registry';
import { Dock } from '../workbench/dock/dock';
import { panelInfo } from '../workbench/dock/dock-panels';
import { TornelDockLayout } from '../workbench/dock/dock-service';
import { DOCK } from '../workbench/dock/dock-token';
import { TaskDialog } from './task-dialog';
import { tornelCommands, tornelShortcuts } from './tornel-commands';
import { TornelCrontab } from './tornel-crontab';
import { TornelPageState } from './tornel-page-state';
import { ScriptDialogView } from './script-dialog';
import { TornelScripts } from './tornel-scripts';
import { TornelTwin } from './tornel-twin';

/** Call in an injection context: the Editor is the window's preview panel, whose loader the registry holds. */
function tornelPanels(): PanelDescriptor[] {
  const preview = inject(PanelRegistry).get('preview');
  const panel = (id: string, load: PanelDescriptor['load']): PanelDescriptor => ({
    id,
    icon: panelInfo(id).icon,
    home: panelInfo(id).home,
    load,
  });
  return [
    panel('tornelDeck', () => import('./tornel-deck').then((m) => m.TornelDeck)),
    panel('tornelServer', () => import('./tornel-server-panel').then((m) => m.TornelServerPanel)),
    panel('tornelOutput', () => import('./tornel-output').then((m) => m.TornelOutput)),
    panel('tornelRuns', () => import('./tornel-runs-panel').then((m) => m.TornelRunsPanel)),
    panel('tornelShell', () => import('./tornel-shell').then((m) => m.TornelShell)),
    ...(preview ? [panel('tornelEditor', preview.load)] : []),
  ];
}

@Component({
  selector: 'app-tornel-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Dock, TaskDialog, ScriptDialogView],
  providers: [
    TornelCrontab,
    TornelPageState,
    TornelScripts,
    TornelTwin,
    { provide: DOCK, useExisting: TornelDockLayout },
  ],
  host: { 'data-testid': 'tornel-page' },
  template: `
    <app-dock class="tornel-dock" hangar="tornel" />
    <div data-dock-hangar="tornel" hidden></div>
    @if (state.dialog(); as open) {
      <app-task-dialog
        [script]="open.script"
        [expression]="open.entry?.expression ?? null"
        [args]="open.entry?.args ?? ''"
        [once]="open.entry?.once ?? null"
        [vars]="open.vars"
        [root]="state.root()"
        [serverOffset]="offset()"
        [error]="open.error"
        [busy]="open.busy"
        (save)="state.confirmSchedule($event)"
        (remove)="state.unschedule()"
        (cancel)="state.closeDialog()"
      />
    }
    <app-tornel-script-dialog />
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      height: 100%;
      min-height: 0;
    }
    .tornel-dock {
      flex: 1;
      min-height: 0;
    }
  `,
})
export class TornelPage {
  readonly #texts = addTornelTexts();
  protected readonly state = inject(TornelPageState);
  readonly #crontab = inject(TornelCrontab);

  constructor() {
    const destroy = inject(DestroyRef);
    destroy.onDestroy(inject(PanelRegistry).register(tornelPanels()));
    destroy.onDestroy(inject(ShortcutRegistry).register(tornelShortcuts()));
    destroy.onDestroy(inject(PaletteCommands).register(tornelCommands()));
  }

  protected offset(): number | null {
    return this.#crontab.offsetMinutes();
  }
}

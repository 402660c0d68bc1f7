// The dock panels a tab's server pane sits in ("server", and "server2" beside it during a split). The explorer keeps
// one pane per tab and moves the displayed ones into these slots, so a pane outlives any change of the layout. The
// terminal slots hold terminals the same way; over a connection without a shell they say why they stay empty.
import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  Injectable,
  ViewEncapsulation,
  computed,
  inject,
  signal,
} from '@angular/core';
import { I18nService } from '../../core/i18n/i18n.service';
import { TabSessions } from '../../sessions/tab-sessions';
import { DOCK_PANEL } from '../../workbench/panel-registry';

/** The displayed tab whose terminal a terminal slot holds; none for the other slots. */
const TERMINAL_SLOTS: Readonly<Record<string, number>> = { terminal: 0, terminal2: 1 };

/** The slots built so far, by panel id. */
@Injectable({ providedIn: 'root' })
export class ServerSlots {
  readonly #slots = signal<ReadonlyMap<string, HTMLElement>>(new Map());
  readonly slots = this.#slots.asReadonly();

  add(panel: string, element: HTMLElement): () => void {
    this.#slots.update((map) => new Map([...map, [panel, element]]));
    return () => this.#slots.update((map) => new Map([...map].filter(([, known]) => known !== element)));
  }
}

@Component({
  selector: 'app-server-slot',
  changeDetection: ChangeDetectionStrategy.OnPush,
  // The pane it holds is moved in by the explorer, not drawn by this template.
  encapsulation: ViewEncapsulation.None,
  template: `
    @if (withoutShell()) {
      <p class="slot-note" data-testid="terminal-unavailable">{{ i18n.t('explorer.terminal.sftpOnly') }}</p>
    }
  `,
  styles: `
    app-server-slot {
      display: flex;
      flex-direction: column;
    }
    app-server-slot > * {
      flex: 1;
      min-height: 0;
    }
    app-server-slot > .slot-note {
      flex: none;
      margin: 0;
      padding: 12px;
      color: var(--text-muted);
    }
  `,
})
export class ServerSlot {
  protected readonly i18n = inject(I18nService);
  readonly #tabs = inject(TabSessions);
  readonly #panel = inject(DOCK_PANEL);

  /** A terminal slot whose tab is connected over a protocol without a shell (FTP). */
  protected readonly withoutShell = computed(() => {
    const index = TERMINAL_SLOTS[this.#panel];
    if (index === undefined) return false;
    const remote = this.#tabs.displayed()[index]?.remote();
    return remote != null && remote.connectionId() !== null && !remote.can.shell;
  });

  constructor() {
    const element = inject<ElementRef<HTMLElement>>(ElementRef).nativeElement;
    inject(DestroyRef).onDestroy(inject(ServerSlots).add(this.#panel, element));
  }
}

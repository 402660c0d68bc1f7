// The Terminal panel: the focused tab's own terminal (the explorer's pane, with its shell), lent to Tornel while the
// panel is shown. The pane element is moved, never rebuilt; given back, the explorer puts it home again.
import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  ViewEncapsulation,
  afterRenderEffect,
  computed,
  inject,
  untracked,
} from '@angular/core';
import { TornelDockLayout } from '../workbench/dock/dock-service';
import { TerminalLoan } from '../workbench/terminal-loan';
import { TornelPageState } from './tornel-page-state';

@Component({
  selector: 'app-tornel-shell',
  changeDetection: ChangeDetectionStrategy.OnPush,
  // The pane it holds is moved in, not drawn by this template.
  encapsulation: ViewEncapsulation.None,
  host: { 'data-testid': 'tornel-shell' },
  template: `
    @if (state.session() && !state.canExecute()) {
      <p class="tornel-shell-none">{{ state.t('page.noTerminalFtp') }}</p>
    }
  `,
  styles: `
    app-tornel-shell {
      display: flex;
      flex-direction: column;
      height: 100%;
      min-height: 0;
    }
    app-tornel-shell > [data-session-terminal] {
      flex: 1;
      min-height: 0;
    }
    .tornel-shell-none {
      margin: 8px;
      color: var(--text-muted);
      font-size: 12px;
    }
  `,
})
export class TornelShell {
  protected readonly state = inject(TornelPageState);
  readonly #loan = inject(TerminalLoan);
  readonly #dock = inject(TornelDockLayout);
  readonly #host = inject<ElementRef<HTMLElement>>(ElementRef).nativeElement;
  /** Panes of other tabs left here by an earlier loan, hidden while another is shown. */
  readonly #hidden = new Set<HTMLElement>();
  #lent = false;

  /** The pane to show: the page's tab's, while the panel is shown and the tab runs scripts. */
  readonly #cell = computed(() => {
    const session = this.state.session();
    if (!session || !this.state.canExecute() || !this.#dock.activePanels().includes('tornelShell')) return null;
    return this.#loan.cell(session.id);
  });

  constructor() {
    afterRenderEffect(() => {
      const cell = this.#cell();
      untracked(() => (cell ? this.#show(cell) : this.#giveBack()));
    });
    inject(DestroyRef).onDestroy(() => this.#giveBack());
  }

  #show(cell: HTMLElement): void {
    if (!this.#lent) {
      this.#loan.borrow();
      this.#lent = true;
    }
    for (const element of this.#host.querySelectorAll<HTMLElement>(':scope > [data-session-terminal]')) {
      if (element === cell) continue;
      element.hidden = true;
      this.#hidden.add(element);
    }
    cell.hidden = false;
    this.#hidden.delete(cell);
    if (cell.parentElement !== this.#host) this.#host.append(cell);
  }

  #giveBack(): void {
    for (const element of this.#hidden) element.hidden = false;
    this.#hidden.clear();
    if (!this.#lent) return;
    this.#lent = false;
    this.#loan.release();
  }
}

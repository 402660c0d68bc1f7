// Tornel's Editor and Terminal panels are the window's own preview and the tab's own terminal pane, not copies.
import { describe, expect, it } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { waitForState } from '../testing/wait-for-state';
import { PreviewPanel } from './tools/preview/preview-panel';
import { toolsPanels } from './tools/tools-panels';
import { TornelDockLayout } from './workbench/dock/dock-service';
import { PanelRegistry } from './workbench/panel-registry';
import { TerminalLoan } from './workbench/terminal-loan';
import { TornelPage } from './tornel/tornel-page';
import { ROOT, file, pageTestHooks, watching } from './tornel/tornel-test-kit';

pageTestHooks();

async function openPage() {
  const setup = await watching('', { listing: { [ROOT]: [file('hello.sh')] } });
  TestBed.runInInjectionContext(() => TestBed.inject(PanelRegistry).register(toolsPanels()));
  const fixture = TestBed.createComponent(TornelPage);
  fixture.autoDetectChanges();
  return { ...setup, fixture, root: fixture.nativeElement as HTMLElement };
}

describe('Tornel panels', () => {
  it('draws the Editor with the preview panel', async () => {
    await openPage();
    const editor = TestBed.inject(PanelRegistry).get('tornelEditor');
    expect(await editor!.load()).toBe(PreviewPanel);
  });

  it('borrows the tab terminal while the Terminal panel is shown, hiding other tabs, and gives it back', async () => {
    const page = await openPage();
    const loan = TestBed.inject(TerminalLoan);
    const dock = TestBed.inject(TornelDockLayout);
    const [own, other] = ['own', 'other'].map((name) => {
      const element = document.createElement('div');
      element.dataset['sessionTerminal'] = name;
      return element;
    });
    loan.register(page.tabId, own);
    loan.register('s9', other);
    dock.focusPanel('tornelShell');
    const panel = () => page.root.querySelector<HTMLElement>('[data-testid="tornel-shell"]');
    await waitForState(() => expect(own.parentElement).toBe(panel() ?? false));
    expect(loan.borrowed()).toBe(true);

    // A pane another tab left here stays hidden while this one is shown.
    panel()!.append(other);
    dock.focusPanel('tornelOutput');
    await waitForState(() => expect(loan.borrowed()).toBe(false));
    dock.focusPanel('tornelShell');
    await waitForState(() => expect(other.hidden).toBe(true));
    expect(own.hidden).toBe(false);

    page.fixture.destroy();
    expect(loan.borrowed()).toBe(false);
    expect(other.hidden).toBe(false);
  });
});

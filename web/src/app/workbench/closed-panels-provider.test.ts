import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { I18nService } from '../core/i18n/i18n.service';
import { CLOSED_PANELS } from '../sessions/closed-panels';
import { provideClosedPanels } from './closed-panels-provider';
import { demoPanels } from './dock/dock-demo';
import { DockLayout, TornelDockLayout } from './dock/dock-service';
import { TornelView } from './dock/tornel-view';
import { PanelRegistry } from './panel-registry';

describe('the closed panels the status bar offers', () => {
  it('lists closed panels that exist and apply, named in the language in use, and reopens them', async () => {
    TestBed.configureTestingModule({ providers: [provideClosedPanels()] });
    const second = signal(false);
    const registry = TestBed.inject(PanelRegistry);
    registry.register(demoPanels(['local', 'tree', 'server', 'journal', 'transfers']));
    registry.register([{ ...demoPanels(['server2'])[0], applies: second }]);
    const dock = TestBed.inject(DockLayout);
    const closed = TestBed.inject(CLOSED_PANELS);
    const offered = () => closed.list().map((panel) => `${panel.id}:${panel.name}:${panel.icon}`);

    for (const id of dock.openPanels().filter((open) => open !== 'server')) dock.closePanel(id);
    // The preview and the others no area provides yet are not offered, nor the second server pane with one tab.
    expect(offered()).toEqual([
      'local:Local:monitor',
      'tree:Arborescence:server',
      'transfers:Transferts:arrow-down-up',
      'journal:Journal:info',
    ]);
    second.set(true);
    expect(offered()).toContain('server2:Serveur 2:server');

    await TestBed.inject(I18nService).use('en');
    expect(offered()[1]).toBe('tree:Tree:server');

    closed.reopen('journal');
    expect(dock.openPanels()).toContain('journal');
    expect(offered().some((panel) => panel.startsWith('journal:'))).toBe(false);
  });

  it('offers the closed panels of the Tornel dock while its view is open, and reopens them there', () => {
    TestBed.configureTestingModule({ providers: [provideClosedPanels()] });
    TestBed.inject(PanelRegistry).register(demoPanels(['server', 'journal', 'tornelDeck', 'tornelRuns']));
    const tornel = TestBed.inject(TornelDockLayout);
    TestBed.inject(DockLayout).closePanel('journal');
    tornel.closePanel('tornelRuns');
    const closed = TestBed.inject(CLOSED_PANELS);
    const ids = () => closed.list().map((panel) => panel.id);
    expect(ids()).toContain('journal');
    TestBed.inject(TornelView).show();
    expect(ids()).toEqual(['tornelRuns']);
    closed.reopen('tornelRuns');
    expect(tornel.openPanels()).toContain('tornelRuns');
  });
});

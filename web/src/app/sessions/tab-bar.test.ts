import { EnvironmentInjector, createEnvironmentInjector } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, onTestFinished } from 'vitest';
import { TAB_SESSION_ID } from '../core/session-scope';
import { installFakeHost } from '../../testing/fake-host';
import { ContextMenuService } from '../core/context-menu/context-menu.service';
import { RemoteSession } from './remote-session';
import { TabBar } from './tab-bar';
import { TabBarModel } from './tab-bar-model';
import { ProfileStore } from './profile-store';
import { TabSessions } from './tab-sessions';

/** Tabs s1 on h and s2 on k (both settled), s3 still on the connect page. */
async function threeTabs(): Promise<TabSessions> {
  let connections = 0;
  installFakeHost((cmd) => {
    if (cmd === 'sftp_active_connections') return [];
    if (cmd === 'sftp_connect') return ++connections === 1 ? 'u@h:22#1' : 'u@k:22#2';
    if (cmd.endsWith('list_dir')) return [];
    return null;
  });
  const tabs = TestBed.inject(TabSessions);
  const root = TestBed.inject(EnvironmentInjector);
  for (const host of ['h', 'k', null]) {
    const tab = tabs.sessions().length === 0 || tabs.get('s1')?.remote() ? tabs.create() : tabs.get('s1')!;
    const injector = createEnvironmentInjector([RemoteSession, { provide: TAB_SESSION_ID, useValue: tab.id }], root);
    // Tab scopes are not children of the test module: their timers would outlive it.
    onTestFinished(() => injector.destroy());
    const remote = injector.get(RemoteSession);
    tab.attach(remote);
    if (host) await remote.connect({ host, port: 22, user: 'u' });
  }
  await expect.poll(() => tabs.sessions().map((tab) => tab.settled())).toEqual([true, true, false]);
  return tabs;
}

const labels = (id: string) =>
  TestBed.inject(TabBarModel)
    .menuFor(id)
    .map((item) => item.label);

afterEach(() => sessionStorage.clear());

describe('the tab menu', () => {
  it('offers each settled tab to show beside, then closing; a pair offers to separate', async () => {
    const tabs = await threeTabs();
    expect(labels('s1')).toEqual(['Côte à côte avec « k »', 'Fermer l’onglet']);
    expect(labels('s3')).toEqual(['Fermer l’onglet']);

    TestBed.inject(TabBarModel).menuFor('s1')[0].action!();
    expect(tabs.pair()).toEqual(['s2', 's1']);
    expect(tabs.displayed().map((tab) => tab.id)).toEqual(['s2', 's1']);
    expect(labels('s2')).toEqual(['Séparer les onglets', 'Fermer l’onglet']);
  });
});

describe('dragging a tab', () => {
  async function bar() {
    const tabs = await threeTabs();
    const fixture = TestBed.createComponent(TabBar);
    fixture.detectChanges();
    await fixture.whenStable();
    // A row of 100-pixel tabs.
    const elements = [...fixture.nativeElement.querySelectorAll('[data-testid="tab"]')] as HTMLElement[];
    elements.forEach((tab, index) => {
      tab.getBoundingClientRect = () => ({ left: index * 100, right: index * 100 + 100, width: 100 }) as DOMRect;
    });
    const tab = (id: string) => elements.find((element) => element.dataset['session'] === id)!;
    const drag = async (id: string, toX: number) => {
      tab(id).dispatchEvent(new PointerEvent('pointerdown', { button: 0, clientX: 20, bubbles: true }));
      document.dispatchEvent(new PointerEvent('pointermove', { clientX: toX }));
      fixture.detectChanges();
      const marked = fixture.nativeElement.querySelector('.merge-target')?.dataset['session'] ?? null;
      document.dispatchEvent(new PointerEvent('pointerup', { clientX: toX }));
      fixture.detectChanges();
      return marked;
    };
    return { tabs, drag, fixture };
  }

  it.each<[string, number, string | null, [string, string] | null, string[]]>([
    ['onto the middle of a settled tab pairs them', 150, 's2', ['s1', 's2'], ['s1', 's2', 's3']],
    ['onto the edge of a tab reorders instead', 190, null, null, ['s2', 's1', 's3']],
    ['onto a tab that is not settled reorders', 250, null, null, ['s2', 's3', 's1']],
  ])('%s', async (_case, x, marked, pair, order) => {
    const { tabs, drag } = await bar();
    expect(await drag('s1', x)).toBe(marked);
    expect(tabs.pair()).toEqual(pair);
    expect(tabs.sessions().map((tab) => tab.id)).toEqual(order);
  });

  it('is one tab stop: the arrows, Home and End move the focus and the session along the tabs', async () => {
    const { tabs, fixture } = await bar();
    const element = (id: string) => fixture.nativeElement.querySelector(`[data-testid="tab"][data-session="${id}"]`);
    const stops = () =>
      [...fixture.nativeElement.querySelectorAll('[role="tablist"] [tabindex="0"]')].map(
        (found) => (found as HTMLElement).dataset['session'],
      );
    tabs.focus('s1');
    await fixture.whenStable();
    expect(stops()).toEqual(['s1']);
    const press = async (key: string) => {
      (document.activeElement as HTMLElement).dispatchEvent(
        new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }),
      );
      await fixture.whenStable();
    };
    (element('s1') as HTMLElement).focus();
    await press('ArrowRight');
    expect([tabs.focusedId(), document.activeElement]).toEqual(['s2', element('s2')]);
    await press('End');
    expect(tabs.focusedId()).toBe('s3');
    await press('ArrowRight');
    expect(tabs.focusedId()).toBe('s1');
    await press('ArrowLeft');
    expect(tabs.focusedId()).toBe('s3');
    await press('Home');
    expect([tabs.focusedId(), document.activeElement]).toEqual(['s1', element('s1')]);
    expect(stops()).toEqual(['s1']);
  });

  it('opens the menu on the tab', async () => {
    const { fixture } = await bar();
    const s2 = fixture.nativeElement.querySelector('[data-session="s2"]') as HTMLElement;
    s2.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 5, clientY: 6 }));
    expect(
      TestBed.inject(ContextMenuService)
        .state()
        ?.items.map((item) => item.label),
    ).toEqual(['Côte à côte avec « h »', 'Fermer l’onglet']);
  });
});

describe('opening a tab on a profile', () => {
  it('connects that new tab, even when the focus moved before its page was there', async () => {
    const profile = { id: 'u@h:22', name: 'banc', host: 'h', port: 22, user: 'u', keyPath: null, hasSecret: false };
    installFakeHost((cmd) => {
      if (cmd === 'profiles_list') return [profile];
      if (cmd === 'sftp_active_connections') return [];
      if (cmd === 'sftp_connect') return 'u@h:22#1';
      if (cmd.endsWith('list_dir')) return [];
      return null;
    });
    const tabs = TestBed.inject(TabSessions);
    const root = TestBed.inject(EnvironmentInjector);
    const attach = (id: string) => {
      const injector = createEnvironmentInjector([RemoteSession, { provide: TAB_SESSION_ID, useValue: id }], root);
      onTestFinished(() => injector.destroy());
      const remote = injector.get(RemoteSession);
      tabs.get(id)!.attach(remote);
      return remote;
    };
    tabs.ensure();
    const first = attach('s1');
    await TestBed.inject(ProfileStore).load();

    const opening = TestBed.inject(TabBarModel).openTab(profile.id);
    tabs.focus('s1');
    const second = attach('s2');
    await opening;

    expect(second.connectionId()).toBe('u@h:22#1');
    expect(first.connectionId()).toBeNull();
  });
});

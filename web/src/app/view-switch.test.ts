import { describe, expect, it } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { appShortcuts } from './app-shortcuts';
import { ShortcutRegistry } from './core/shortcuts/shortcut-registry';
import { watching } from './tornel/tornel-test-kit';
import { TabSessions } from './sessions/tab-sessions';
import { ViewSwitch } from './view-switch';
import { TornelView } from './workbench/dock/tornel-view';

const chord = () => new KeyboardEvent('keydown', { key: 'D', ctrlKey: true, shiftKey: true, cancelable: true });

describe('the view switch', () => {
  it('leaves mod+shift+d alone while no tab is settled', () => {
    const registry = TestBed.inject(ShortcutRegistry);
    registry.register(TestBed.runInInjectionContext(() => appShortcuts()));
    TestBed.inject(TabSessions).ensure();
    expect(registry.handle(chord())).toBe(false);
    expect(TestBed.inject(TornelView).open()).toBe(false);
  });

  it('toggles Tornel with mod+shift+d once a tab is settled', async () => {
    await watching('');
    const registry = TestBed.inject(ShortcutRegistry);
    registry.register(TestBed.runInInjectionContext(() => appShortcuts()));
    const view = TestBed.inject(TornelView);
    registry.handle(chord());
    expect(view.open()).toBe(true);
    registry.handle(chord());
    expect(view.open()).toBe(false);
  });

  it('shows which view is on and switches on a click', () => {
    const fixture = TestBed.createComponent(ViewSwitch);
    fixture.detectChanges();
    const root = fixture.nativeElement as HTMLElement;
    const tab = (id: string) => root.querySelector<HTMLButtonElement>(`[data-testid="${id}"]`)!;
    expect(tab('view-explorer').getAttribute('aria-selected')).toBe('true');
    tab('view-tornel').click();
    fixture.detectChanges();
    expect(TestBed.inject(TornelView).open()).toBe(true);
    expect(tab('view-tornel').getAttribute('aria-selected')).toBe('true');
    tab('view-explorer').click();
    expect(TestBed.inject(TornelView).open()).toBe(false);
  });
});

import { describe, expect, it } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { App } from './app';
import { WindowBootService } from './core/window-boot';
import { installFakeHost } from '../testing/fake-host';

describe('App', () => {
  async function render() {
    const fixture = TestBed.createComponent(App);
    await TestBed.inject(WindowBootService).answer;
    await fixture.whenStable();
    return fixture.nativeElement as HTMLElement;
  }

  it('takes the profile an extra window was opened for, and shows no window line of its own', async () => {
    const host = installFakeHost(() => 'p-42', 'w3');
    const page = await render();

    expect(TestBed.inject(WindowBootService).profileId()).toBe('p-42');
    expect(host.callsTo('window_boot_profile')).toEqual([{ cmd: 'window_boot_profile', args: { label: 'w3' } }]);
    expect(page.textContent).not.toContain('Fenêtre');
    expect(page.querySelector('[data-testid="open-settings"]')).not.toBeNull();
  });

  it('shows the main window its connect page without asking for a boot profile', async () => {
    const host = installFakeHost(() => 'p-42');
    const page = await render();

    expect(page.querySelector('h1')?.textContent).toBe('Velmar');
    expect(page.textContent).not.toContain('fenêtre principale');
    expect(host.callsTo('window_boot_profile')).toEqual([]);
  });
});

import { describe, expect, it } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { App } from './app';
import { WindowBootService } from './core/window-boot';
import { WhatsNewService } from './core/whats-new/whats-new.service';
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

  it.each([
    ['main', true],
    ['w2', false],
  ])(
    'in window %s, opens what is new by itself after an update: %s; mod+shift+w opens it anywhere',
    async (label, shown) => {
      localStorage.setItem('velmar:seen-version', '1.3.0');
      installFakeHost((cmd) => (cmd === 'plugin:app|version' ? '1.4.0' : null), label);
      const page = await render();
      const sheet = () => page.querySelector('[data-testid="whats-new"]');
      await expect.poll(() => TestBed.inject(WhatsNewService).open()).toBe(shown);
      if (shown) {
        await expect.poll(() => sheet()).not.toBeNull();
        page.querySelector<HTMLElement>('[data-testid="whats-new-done"] button')!.click();
        await expect.poll(() => sheet()).toBeNull();
        expect(localStorage.getItem('velmar:seen-version')).toBe('1.4.0');
      } else {
        expect(localStorage.getItem('velmar:seen-version')).toBe('1.3.0');
      }
      document.body.dispatchEvent(
        new KeyboardEvent('keydown', { key: 'W', code: 'KeyW', ctrlKey: true, shiftKey: true, bubbles: true }),
      );
      await expect.poll(() => sheet()).not.toBeNull();
    },
  );

  it('shows the main window its connect page without asking for a boot profile', async () => {
    const host = installFakeHost(() => 'p-42');
    const page = await render();

    expect(page.querySelector('h1')?.textContent?.trim()).toBe('Velmar');
    expect(page.textContent).not.toContain('fenêtre principale');
    expect(host.callsTo('window_boot_profile')).toEqual([]);
  });
});

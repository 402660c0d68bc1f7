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

  it('shows an extra window its label and the profile it was opened for', async () => {
    installFakeHost(() => 'p-42', 'w3');
    const page = await render();

    expect(page.querySelector('[data-testid="window-label"]')?.textContent).toBe('w3');
    expect(page.querySelector('[data-testid="window-role"]')?.getAttribute('data-role')).toBe('extra');
    const profile = page.querySelector('[data-testid="boot-profile"]');
    expect(profile?.textContent).toBe('p-42');
    expect(profile?.getAttribute('data-settled')).toBe('true');
  });

  it('shows the main window without a boot profile', async () => {
    installFakeHost(() => 'p-42');
    const page = await render();

    expect(page.querySelector('h1')?.textContent).toBe('Velmar');
    expect(page.querySelector('[data-testid="window-label"]')?.textContent).toBe('main');
    expect(page.querySelector('[data-testid="window-role"]')?.getAttribute('data-role')).toBe('main');
    expect(page.querySelector('[data-testid="boot-profile"]')).toBeNull();
  });
});

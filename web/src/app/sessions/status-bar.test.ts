import { describe, expect, it } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { installFakeHost } from '../../testing/fake-host';
import { UpdateService } from '../core/updates/update.service';
import { StatusBar } from './status-bar';
import { TabSessions } from './tab-sessions';

const RELEASE = { rid: 7, version: '99.0.0', currentVersion: '1.4.0', date: null, body: '' };

describe('the status bar', () => {
  it('marks its settings button only while an update is known', async () => {
    let release: typeof RELEASE | null = null;
    installFakeHost((cmd) => (cmd === 'plugin:updater|check' ? release : null), 'w2');
    // A settled tab, as the bar reads it.
    const remote = { environment: () => null, protection: () => null, connectionId: () => 'sftp-1' };
    TestBed.configureTestingModule({
      providers: [
        { provide: TabSessions, useValue: { focused: () => ({ settled: () => true, remote: () => remote }) } },
      ],
    });
    const fixture = TestBed.createComponent(StatusBar);
    await fixture.whenStable();
    const element = fixture.nativeElement as HTMLElement;
    const button = () => element.querySelector<HTMLButtonElement>('[data-testid="open-settings"]')!;
    const mark = () => element.querySelector('[data-testid="status-update-mark"]');
    const updates = TestBed.inject(UpdateService);

    await updates.checkForUpdates();
    await fixture.whenStable();
    expect(mark()).toBeNull();
    expect(button().title).toBe('Réglages');

    release = RELEASE;
    await updates.checkForUpdates();
    await fixture.whenStable();
    expect(mark()).not.toBeNull();
    expect(button().title).toBe('Réglages : mise à jour disponible');
    expect(button().getAttribute('aria-label')).toBe('Réglages : mise à jour disponible');
  });
});

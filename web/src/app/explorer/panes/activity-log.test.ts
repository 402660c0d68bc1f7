import { TestBed, type ComponentFixture } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ActivityJournal } from '../../core/journal/activity-journal';
import { TabSessions } from '../../sessions/tab-sessions';
import { installFakeHost } from '../../../testing/fake-host';
import { ActivityLog, COPIED_FLAG_MS } from './activity-log';
import { waitForState } from '../../../testing/wait-for-state';

describe('app-activity-log', () => {
  let fixture: ComponentFixture<ActivityLog>;
  let journal: ActivityJournal;
  let tabs: TabSessions;

  beforeEach(async () => {
    installFakeHost();
    journal = TestBed.inject(ActivityJournal);
    tabs = TestBed.inject(TabSessions);
    tabs.ensure();
    fixture = TestBed.createComponent(ActivityLog);
    await fixture.whenStable();
  });

  afterEach(() => {
    fixture.destroy();
    vi.useRealTimers();
  });

  const host = () => fixture.nativeElement as HTMLElement;
  const rows = () => [...host().querySelectorAll<HTMLElement>('[data-testid="journal-row"]')];
  const tagOf = (row: HTMLElement) => row.querySelector<HTMLElement>('[data-testid="journal-session-tag"]');
  const copyButton = () => host().querySelector<HTMLElement>('[data-testid="journal-copy"]')!;

  function stubClipboard(writeText: (text: string) => Promise<void>): void {
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
  }

  it('says the journal is empty, then shows the entries newest first with time, scope and failures', async () => {
    expect(host().querySelector('[data-testid="journal-empty"]')?.textContent).toContain(
      'Aucune activité enregistrée. Le journal reste sur cet ordinateur.',
    );
    vi.spyOn(Date, 'now').mockReturnValue(new Date(2026, 2, 7, 14, 5, 9).getTime());
    journal.log('upload', 'remote', '/srv/app.js', 'envoyé');
    journal.log('error', 'local', '/home/me/x', 'Accès refusé');
    await fixture.whenStable();

    const [newest, oldest] = rows();
    expect(rows()).toHaveLength(2);
    expect(newest.getAttribute('data-kind')).toBe('error');
    expect(newest.hasAttribute('data-failed')).toBe(true);
    expect(newest.querySelector('.scope')?.textContent).toBe('local');
    expect(newest.querySelector('.detail')?.getAttribute('title')).toBe('Accès refusé');
    expect(oldest.querySelector('.time')?.textContent).toBe('14:05:09');
    expect(oldest.querySelector('app-icon')?.getAttribute('data-icon')).toBe('upload');
    expect(oldest.querySelector('.target')?.getAttribute('title')).toBe('/srv/app.js');
    expect(oldest.querySelector('.scope')?.textContent).toBe('serveur');
    expect(oldest.hasAttribute('data-failed')).toBe(false);
  });

  it('shows a name holding a bidirectional control escaped in the target and the detail', async () => {
    journal.log('rename', 'remote', '/srv/facture\u202Egpj.exe', 'devenu rapport\u202Efdp.exe');
    await fixture.whenStable();
    const [row] = rows();
    expect(row.querySelector('.target')?.textContent).toBe('/srv/facture<U+202E>gpj.exe');
    expect(row.querySelector('.target')?.getAttribute('title')).toBe('/srv/facture<U+202E>gpj.exe');
    expect(row.querySelector('.detail')?.textContent).toBe('devenu rapport<U+202E>fdp.exe');
    expect(row.querySelector('.detail')?.getAttribute('title')).toBe('devenu rapport<U+202E>fdp.exe');
    // The entry itself keeps the real name.
    expect(journal.entries()[0].target).toBe('/srv/facture\u202Egpj.exe');
  });

  it('tags rows with their tab only while several tabs are open, and never for a closed tab', async () => {
    journal.log('connect', 'remote', 'u@a:22#1', null, true, 's1');
    await fixture.whenStable();
    expect(tagOf(rows()[0])).toBeNull();

    const second = tabs.create();
    const third = tabs.create();
    journal.log('upload', 'remote', '/b', null, true, second.id);
    journal.log('upload', 'remote', '/c', null, true, third.id);
    journal.log('module', 'local', 'moniteur', null, true, null);
    tabs.close(third.id);
    await fixture.whenStable();

    const [outside, closed, onSecond, onFirst] = rows();
    expect(tagOf(outside)).toBeNull();
    expect(tagOf(closed)).toBeNull();
    expect(tagOf(onSecond)?.textContent).toBe('Connexion (2)');
    expect(tagOf(onSecond)?.style.getPropertyValue('--tone')).toBe('var(--session-2)');
    expect(tagOf(onFirst)?.textContent).toBe('Connexion (1)');
  });

  it('copies the text form and reads "Copié" for 1500 ms; a refused copy changes nothing', async () => {
    journal.log('mkdir', 'remote', '/srv/new');
    await fixture.whenStable();
    const writeText = vi.fn(() => Promise.resolve());
    stubClipboard(writeText);
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });

    copyButton().click();
    await waitForState(() => expect(writeText).toHaveBeenCalledWith(journal.asText()));
    await Promise.resolve();
    fixture.detectChanges();
    expect(copyButton().textContent?.trim()).toBe('Copié');
    vi.advanceTimersByTime(COPIED_FLAG_MS - 1);
    fixture.detectChanges();
    expect(copyButton().textContent?.trim()).toBe('Copié');
    vi.advanceTimersByTime(1);
    fixture.detectChanges();
    expect(copyButton().textContent?.trim()).toBe('Copier');

    stubClipboard(() => Promise.reject(new Error('refusé')));
    copyButton().click();
    await Promise.resolve();
    await Promise.resolve();
    fixture.detectChanges();
    expect(copyButton().textContent?.trim()).toBe('Copier');
  });

  it('clears the journal at once', async () => {
    journal.log('mkdir', 'remote', '/srv/new');
    await fixture.whenStable();
    host().querySelector<HTMLElement>('[data-testid="journal-clear"]')!.click();
    await fixture.whenStable();
    expect(journal.entries()).toEqual([]);
    expect(host().querySelector('[data-testid="journal-empty"]')).not.toBeNull();
  });
});

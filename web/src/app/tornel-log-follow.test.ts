// Tornel follows a task's log in the tab's own live tail (the explorer's), which Tornel reaches only by its token.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { waitForState } from '../testing/wait-for-state';
import { LogTail } from './explorer/logs/log-tail';
import { LOG_FOLLOW } from './sessions/log-follow';
import { SessionJournal } from './core/journal/activity-journal';
import { upsertTask } from './tornel/crontab-model';
import { TornelPage } from './tornel/tornel-page';
import { TornelPageState } from './tornel/tornel-page-state';
import { LOG, ROOT, SCRIPT, dir, file, pageTestHooks, watching } from './tornel/tornel-test-kit';

const plain = (text: string) => text.replace(/\x1b\[\d+m/g, '');

function data(id: string, text: string): void {
  window.__velmarEvent!('tail:data', { id, data: btoa(String.fromCharCode(...new TextEncoder().encode(text))) });
}

pageTestHooks();

beforeEach(() => {
  // No clock and no watch tick ever runs: whatever reaches the console comes from the tail's events.
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
});

afterEach(() => {
  vi.useRealTimers();
});

async function openPage(server: Parameters<typeof watching>[1] = {}) {
  const setup = await watching(
    upsertTask('', ROOT, SCRIPT, '0 * * * *', undefined, LOG, {}),
    { listing: { [ROOT]: [dir('db')], [`${ROOT}/db`]: [file('backup.sh')] }, ...server },
    [LogTail, { provide: LOG_FOLLOW, useExisting: LogTail }, SessionJournal],
  );
  const fixture = TestBed.createComponent(TornelPage);
  fixture.autoDetectChanges();
  const root = fixture.nativeElement as HTMLElement;
  const one = (selector: string) => root.querySelector<HTMLElement>(selector);
  await waitForState(() => expect(one('[data-testid="tornel-show-log"]')).not.toBeNull());
  const state = fixture.debugElement.injector.get(TornelPageState);
  const shown = () => plain(state.consoleText().text);
  return { ...setup, fixture, one, state, shown };
}

describe('following a task log', () => {
  it('streams the lines the server appends, live, and closes the tail when the follow stops', async () => {
    const page = await openPage();
    page.one('[data-testid="tornel-show-log"]')!.click();
    await waitForState(() => expect(page.host.callsTo('tail_open')).toHaveLength(1));
    expect(page.host.callsTo('tail_open')[0].args).toMatchObject({ path: LOG, lines: 200 });
    await waitForState(() => expect(page.one('[data-testid="tornel-log-live"]')?.textContent).toContain('en direct'));
    expect(page.shown()).toContain('Journal vide');

    data('tail-0', 'first line\nsecond ');
    data('tail-0', 'line\n');
    data('tail-9', 'another tail\n');
    await waitForState(() => expect(page.shown()).toBe('first line\r\nsecond line\r\n'));

    page.one('[data-testid="tornel-log-bar"] button')!.click();
    await waitForState(() => expect(page.host.callsTo('tail_close')).toHaveLength(1));
    expect(page.host.callsTo('tail_close')[0].args).toEqual({ tailId: 'tail-0' });
    // The bar goes with the next render, which may come after the close went out.
    await waitForState(() => expect(page.one('[data-testid="tornel-log-bar"]')).toBeNull());
  });

  it('closes the tail with the page, and when the explorer follows another file the log follow ends', async () => {
    const page = await openPage();
    page.one('[data-testid="tornel-show-log"]')!.click();
    await waitForState(() => expect(page.state.followLive()).toBe(true));
    await TestBed.inject(LogTail).open('/var/log/syslog');
    await waitForState(() => expect(page.state.followed()).toBeNull());
    expect(page.host.callsTo('tail_close')).toHaveLength(1);

    page.one('[data-testid="tornel-show-log"]')!.click();
    await waitForState(() => expect(page.host.callsTo('tail_open')).toHaveLength(3));
    await waitForState(() => expect(page.state.followLive()).toBe(true));
    page.fixture.destroy();
    expect(page.host.callsTo('tail_close')).toHaveLength(3);
  });

  it('says so when the task never wrote its log, and opens no tail', async () => {
    const page = await openPage({ fails: { sftp_stat: 'introuvable' } });
    page.one('[data-testid="tornel-show-log"]')!.click();
    await waitForState(() => expect(page.shown()).toContain('Aucun journal'));
    expect(page.host.callsTo('tail_open')).toEqual([]);
  });
});

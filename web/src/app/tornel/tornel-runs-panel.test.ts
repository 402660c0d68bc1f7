import { describe, expect, it } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { DialogService } from '../core/dialogs/dialog-service';
import { waitForState } from '../../testing/wait-for-state';
import { shortDateText } from './console-text';
import { upsertTask } from './crontab-model';
import { TornelPageState } from './tornel-page-state';
import { LOG, ROOT, SCRIPT, T0, dir, file, openTornelPage, pageTestHooks } from './tornel-test-kit';

const record = (at: number, code: number) => `[tornel] ${Math.floor(at / 1000)} code=${code} dur=2`;
const HOUR = 3_600_000;

pageTestHooks();

describe('the Runs panel', () => {
  it('filters the history by name and failures, says how many it shows, and shows how far back the passes go', async () => {
    const page = await openTornelPage(
      upsertTask('', ROOT, SCRIPT, '0 * * * *', undefined, LOG, {}),
      {
        listing: { [ROOT]: [dir('db')], [`${ROOT}/db`]: [file('backup.sh')] },
        log: [record(T0 - 3 * HOUR, 0), 'disk full', record(T0 - 2 * HOUR, 1), record(T0 - HOUR, 0)].join('\n'),
        mtime: Math.floor(T0 / 1000),
      },
      1,
    );
    await page.watch.tick();
    const rows = () => page.all('[data-testid="tornel-history-row"]');
    await waitForState(() => expect(rows()).toHaveLength(3));
    expect(page.one('[data-testid="tornel-runs-floor"]')!.textContent).toContain(
      `Le suivi remonte au ${shortDateText(T0 - 3 * HOUR - 2000)} :`,
    );

    page.one('[data-testid="tornel-runs-filter-toggle"]')!.click();
    await waitForState(() => expect(page.one('[data-testid="tornel-runs-failed"]')).not.toBeNull());
    page.one('[data-testid="tornel-runs-failed"]')!.click();
    await waitForState(() => expect(rows().map((r) => r.dataset['state'])).toEqual(['failed']));
    expect(page.one('[data-testid="tornel-runs-count"]')!.textContent).toBe('1 sur 3');

    const field = page.one('[data-testid="tornel-runs-filter"]') as HTMLInputElement;
    field.value = 'deploy';
    field.dispatchEvent(new Event('input', { bubbles: true }));
    await waitForState(() =>
      expect(page.one('[data-testid="tornel-runs-none"]')!.textContent).toBe(
        'Aucun lancement ne correspond au filtre.',
      ),
    );
    // Escape empties the field first, keeping the failures chip; a second one closes and clears both.
    const escape = () => field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    escape();
    await waitForState(() => expect(rows()).toHaveLength(1));
    escape();
    await waitForState(() => expect(page.one('[data-testid="tornel-runs-filter"]')).toBeNull());
    expect(rows()).toHaveLength(3);
    expect(page.one('[data-testid="tornel-runs-count"]')).toBeNull();
  });
});

describe('the history rows', () => {
  const event = (name: string, payload: object) => window.__velmarEvent!(name, payload);

  it('marks a run after an edit of its script, gives a failure its code, and runs a listed script again', async () => {
    const page = await openTornelPage(
      '',
      { listing: { [ROOT]: [dir('db'), file('gone.sh')], [`${ROOT}/db`]: [file('backup.sh')] } },
      2,
    );
    const rows = () => page.all('[data-testid="tornel-history-row"]');
    const runCard = async (name: string) => {
      const before = page.host.callsTo('script_run').length;
      page.card(name).querySelector<HTMLElement>('[data-testid="tornel-run"]')!.click();
      await waitForState(() => expect(page.host.callsTo('script_run')).toHaveLength(before + 1));
      await waitForState(() => expect(page.one('[data-testid="tornel-running"]')).not.toBeNull());
    };
    const end = async (id: string, code: number) => {
      event('script:done', { id, code, cancelled: false });
      await waitForState(() => expect(page.one('[data-testid="tornel-running"]')).toBeNull());
    };

    await runCard('backup.sh');
    await end('run-1', 0);
    await runCard('gone.sh');
    await end('run-2', 0);
    page.server.fileMtime += 60;
    await runCard('backup.sh');
    await end('run-3', 3);
    await waitForState(() => expect(rows()).toHaveLength(3));

    const [edited, other, first] = rows();
    expect(edited.querySelector('[data-testid="tornel-row-edited"]')!.textContent!.trim()).toBe('modifié');
    expect(edited.querySelector('[data-testid="tornel-row-edited"]')!.getAttribute('title')).toBe(
      'Le script a été modifié depuis son exécution précédente.',
    );
    expect(edited.querySelector('[data-testid="tornel-row-code"]')!.textContent).toBe('code 3');
    for (const row of [other, first]) {
      expect(row.querySelector('[data-testid="tornel-row-edited"]')).toBeNull();
      expect(row.querySelector('[data-testid="tornel-row-code"]')).toBeNull();
    }

    // Once gone.sh is no longer listed its row offers no re-run; backup.sh runs again, without arguments.
    page.server.listing = { [ROOT]: [dir('db')], [`${ROOT}/db`]: [file('backup.sh')] };
    await page.fixture.debugElement.injector.get(TornelPageState).reload();
    await waitForState(() => expect(other.querySelector('[data-testid="tornel-rerun"]')).toBeNull());
    const rerun = edited.querySelector<HTMLElement>('[data-testid="tornel-rerun"]')!;
    expect(rerun.getAttribute('title')).toBe('Relancer');
    rerun.click();
    await waitForState(() => expect(page.host.callsTo('script_run')).toHaveLength(4));
    expect(page.host.callsTo('script_run')[3].args).toMatchObject({ path: SCRIPT, args: null, rehearse: false });
  });
});

describe('the server measures', () => {
  it('shows memory and disks, records memory in the trend, and points out a critical disk in the deck and Runs', async () => {
    const page = await openTornelPage(
      '',
      {
        listing: { [ROOT]: [file('hello.sh')] },
        stats: {
          mem: 'MemTotal: 1000 kB\nMemAvailable: 600 kB',
          df: 'Filesystem 1024-blocks Used Available Capacity Mounted on\n/dev/sda1 1000 910 90 91% /\ntmpfs 100 100 0 100% /run',
          uptime: ' 10:00:01 up 3 days,  4:05,  2 users,  load average: 0.52, 0.40, 0.31',
        },
      },
      1,
    );
    await waitForState(() => expect(page.all('[data-testid="tornel-measure"]')).toHaveLength(2));
    expect(page.all('[data-testid="tornel-measure"]').map((m) => m.dataset['level'])).toEqual(['ok', 'crit']);
    expect(page.one('[data-testid="tornel-alert"]')!.textContent!.trim()).toBe('/ à 91 % sur ce serveur');
    expect(page.one('[data-testid="tornel-runs-alert"]')!.textContent!.trim()).toBe('/ à 91 %');
    expect(page.one('[data-testid="tornel-load"]')!.textContent).toBe('0.52  0.40  0.31');

    const state = page.fixture.debugElement.injector.get(TornelPageState);
    await state.measure();
    expect(state.trend()).toEqual([40, 40]);
    await waitForState(() => expect(page.one('[data-testid="tornel-trend"] polyline')).not.toBeNull());
  });
});

describe('stale tasks', () => {
  it('counts tasks that record no run and upgrades them in one write after asking', async () => {
    const stale = `0 3 * * * '${SCRIPT}' >> '${LOG}' 2>&1\n`;
    const page = await openTornelPage(
      `MAILTO=ops\n${stale}`,
      { listing: { [ROOT]: [dir('db')], [`${ROOT}/db`]: [file('backup.sh')] } },
      1,
    );
    await waitForState(() =>
      expect(page.one('[data-testid="tornel-stale"]')?.textContent).toContain('Cette tâche ne note pas son passage'),
    );
    page.one('[data-testid="tornel-upgrade"]')!.click();
    const dialogs = TestBed.inject(DialogService);
    await waitForState(() => expect(dialogs.state()?.title).toBe('Mettre à niveau cette tâche ?'));
    dialogs.settle(true);
    await waitForState(() => expect(page.server.writes).toHaveLength(1));
    expect(page.server.writes[0].startsWith('MAILTO=ops\n0 3 * * * ')).toBe(true);
    expect(page.server.writes[0]).toContain('[tornel] $e code=$c dur=$((e-s))');
    await waitForState(() => expect(page.one('[data-testid="tornel-stale"]')).toBeNull());
  });
});

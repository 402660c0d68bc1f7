import { describe, expect, it } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { DialogService } from '../core/dialogs/dialog-service';
import { ToastCenter } from '../core/toasts/toast-center';
import { waitForState } from '../../testing/wait-for-state';
import { ROOT, dir, file, openTornelPage, pageTestHooks, typeInto, type Server } from './tornel-test-kit';

const FOREIGN = '17 4 * * 2\t/usr/bin/backup --all  # kept\r';

async function openPage(server: Partial<Server> = {}) {
  return openTornelPage(
    `MAILTO=ops\n${FOREIGN}\n`,
    {
      listing: {
        [ROOT]: [file('hello.sh'), file('notes.md', 0o100644), file('.env'), dir('db')],
        [`${ROOT}/db`]: [file('backup.sh')],
      },
      ...server,
    },
    2,
  );
}

const card = (page: Awaited<ReturnType<typeof openPage>>, name: string) => page.card(name);

pageTestHooks();

describe('TornelPage', () => {
  it('shows the scripts as cards by category and every crontab line, the foreign one as it is', async () => {
    const page = await openPage();
    expect(page.all('[data-testid="tornel-card"]').map((c) => c.dataset['path'])).toEqual([
      `${ROOT}/hello.sh`,
      `${ROOT}/db/backup.sh`,
    ]);
    await waitForState(() => expect(page.all('[data-testid="tornel-cron-row"]')).toHaveLength(1));
    const row = page.one('[data-testid="tornel-cron-row"]')!;
    expect(row.dataset['raw']).toBe(FOREIGN.trim());
    expect(page.one('[data-testid="tornel-cron-state"]')!.textContent).toContain('cron actif');
  });

  it('schedules a script from the dialog, keeping every other line byte for byte, then pauses and removes it', async () => {
    const page = await openPage();
    card(page, 'hello.sh').querySelector<HTMLElement>('[data-testid="tornel-schedule"]')!.click();
    await waitForState(() => expect(page.one('[data-testid="task-dialog"]')).not.toBeNull());
    expect(page.one('[data-testid="task-status"]')!.textContent).toContain('chaque jour à 03:00');
    typeInto(page.one('[data-testid="task-args"] input') as HTMLInputElement, '--quiet');
    page.one('[data-testid="task-save"] button')!.click();
    await waitForState(() => expect(page.server.writes).toHaveLength(1));
    const written = page.server.writes[0];
    expect(written.startsWith(`MAILTO=ops\n${FOREIGN}\n0 3 * * * `)).toBe(true);
    expect(written).toContain(`tornel_log='${ROOT}/.tornel-logs/hello.sh.log'; `);
    expect(written).toContain(`'${ROOT}/hello.sh' --quiet >> "$tornel_log" 2>&1`);
    await waitForState(() => expect(page.one('[data-testid="task-dialog"]')).toBeNull());
    expect(
      TestBed.inject(ToastCenter)
        .toasts()
        .map((t) => t.message),
    ).toContain('Tâche planifiée');

    const pause = () => card(page, 'hello.sh').querySelector<HTMLElement>('[data-testid="tornel-pause"]');
    await waitForState(() => expect(pause()).not.toBeNull());
    pause()!.click();
    await waitForState(() => expect(page.server.writes).toHaveLength(2));
    expect(page.server.writes[1]).toContain(`${FOREIGN}\n#tornel:pause 0 3 * * * `);
    await waitForState(() => expect(pause()!.textContent).toContain('Relancer'));

    card(page, 'hello.sh').querySelector<HTMLElement>('[data-testid="tornel-schedule"]')!.click();
    await waitForState(() => expect(page.one('[data-testid="task-remove"] button')).not.toBeNull());
    page.one('[data-testid="task-remove"] button')!.click();
    const dialogs = TestBed.inject(DialogService);
    await waitForState(() => expect(dialogs.state()?.kind).toBe('confirm'));
    // The task dialog steps aside for the question (it would keep it inert), and comes back on "no".
    await waitForState(() => expect(page.one('[data-testid="task-dialog"]')).toBeNull());
    dialogs.settle(false);
    await waitForState(() => expect(page.one('[data-testid="task-remove"] button')).not.toBeNull());
    expect(page.server.writes).toHaveLength(2);
    page.one('[data-testid="task-remove"] button')!.click();
    await waitForState(() => expect(dialogs.state()?.kind).toBe('confirm'));
    dialogs.settle(true);
    await waitForState(() => expect(page.server.writes).toHaveLength(3));
    expect(page.server.writes[2]).toBe(`MAILTO=ops\n${FOREIGN}\n`);
  });

  it('keeps the dialog and what was typed when the server refuses the write, and says why', async () => {
    const page = await openPage({ writeFails: 'crontab: permission refusée' });
    card(page, 'hello.sh').querySelector<HTMLElement>('[data-testid="tornel-schedule"]')!.click();
    await waitForState(() => expect(page.one('[data-testid="task-dialog"]')).not.toBeNull());
    typeInto(page.one('[data-testid="task-args"] input') as HTMLInputElement, '--dry-run');
    page.one('[data-testid="task-save"] button')!.click();
    await waitForState(() =>
      expect(page.one('[data-testid="task-error"]')?.textContent).toContain('permission refusée'),
    );
    expect((page.one('[data-testid="task-args"] input') as HTMLInputElement).value).toBe('--dry-run');
    expect(page.server.writes).toEqual([]);
  });

  it('refuses arguments cron would misread before anything is written', async () => {
    const page = await openPage();
    card(page, 'hello.sh').querySelector<HTMLElement>('[data-testid="tornel-schedule"]')!.click();
    await waitForState(() => expect(page.one('[data-testid="task-dialog"]')).not.toBeNull());
    typeInto(page.one('[data-testid="task-args"] input') as HTMLInputElement, 'a; rm -rf ~');
    page.one('[data-testid="task-save"] button')!.click();
    await waitForState(() => expect(page.one('[data-testid="task-error"]')?.textContent).toContain('Ces arguments'));
    expect(page.server.writes).toEqual([]);
  });

  // "db-backup.sh" at the root and "db/backup.sh" would both log to .tornel-logs/db-backup.sh.log.
  it.each([
    ['made by hand beside it', '', [file('db-backup.sh'), dir('db')], 2],
    ['scheduled and no longer listed', `0 1 * * * '${ROOT}/db-backup.sh'\n`, [dir('db')], 1],
  ])('refuses to schedule a script whose log another writes: one %s', async (_what, crontab, top, cards) => {
    const page = await openTornelPage(
      crontab,
      { listing: { [ROOT]: top, [`${ROOT}/db`]: [file('backup.sh')] } },
      cards,
    );
    card(page, 'backup.sh').querySelector<HTMLElement>('[data-testid="tornel-schedule"]')!.click();
    await waitForState(() => expect(page.one('[data-testid="task-dialog"]')).not.toBeNull());
    page.one('[data-testid="task-save"] button')!.click();
    await waitForState(() =>
      expect(page.one('[data-testid="task-error"]')?.textContent).toContain(
        `Ce script écrirait dans le même journal que ${ROOT}/db-backup.sh`,
      ),
    );
    expect(page.server.writes).toEqual([]);
  });

  it('asks again, with the reason, for run arguments whose quote never closes', async () => {
    const page = await openPage();
    const dialogs = TestBed.inject(DialogService);
    card(page, 'hello.sh').querySelector<HTMLElement>('[data-testid="tornel-run-args"]')!.click();
    await waitForState(() => expect(dialogs.state()?.kind).toBe('prompt'));
    dialogs.settle("it's");
    await waitForState(() =>
      expect(dialogs.state()?.message).toContain('Un guillemet des arguments n’est jamais refermé'),
    );
    expect(dialogs.state()).toMatchObject({ kind: 'prompt', value: "it's" });
    expect(page.host.callsTo('script_run')).toEqual([]);
    dialogs.settle("it\\'s");
    await waitForState(() =>
      expect(page.host.callsTo('script_run').map((call) => (call.args as { args: unknown }).args)).toEqual(["it\\'s"]),
    );
  });

  it('shows a category without scripts, even when the root holds none', async () => {
    const page = await openTornelPage('', { listing: { [ROOT]: [dir('maintenance')] } }, 0);
    const group = () => page.one('[data-testid="tornel-group"][data-folder="maintenance"]');
    await waitForState(() => expect(group()).not.toBeNull());
    expect(group()!.textContent).toContain('Vide. Glissez-y un script, ou créez-en un.');
    expect(page.root.textContent).not.toContain('Aucun script dans');
  });

  it('says the crontab could not be read, and why, rather than that it holds no task', async () => {
    const page = await openPage({ listFails: true });
    await waitForState(() =>
      expect(page.one('[data-testid="tornel-cron-unreadable"]')?.textContent?.trim()).toBe(
        'La crontab de ce compte n’a pas pu être lue : Crontab trop longue pour être lue en entier',
      ),
    );
    expect(page.root.textContent).not.toContain('Aucune tâche dans la crontab');
    expect(page.one('[data-testid="tornel-cron-state"]')!.textContent).toContain('cron actif');
    page.server.listFails = false;
    page.server.crontab = `MAILTO=ops\n${FOREIGN}\n`;
    await page.watch.refresh();
    await waitForState(() => expect(page.one('[data-testid="tornel-cron-unreadable"]')).toBeNull());
    expect(page.all('[data-testid="tornel-cron-row"]')).toHaveLength(1);
  });

  it('removes a foreign line alone after confirming', async () => {
    const page = await openPage();
    await waitForState(() => expect(page.one('[data-testid="tornel-row-drop"]')).not.toBeNull());
    page.one('[data-testid="tornel-row-drop"]')!.click();
    const dialogs = TestBed.inject(DialogService);
    await waitForState(() => expect(dialogs.state()?.message).toContain('/usr/bin/backup --all'));
    dialogs.settle(true);
    await waitForState(() => expect(page.server.writes).toEqual(['MAILTO=ops\n']));
  });
});

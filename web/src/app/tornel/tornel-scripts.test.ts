import { describe, expect, it, vi } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { DialogService } from '../core/dialogs/dialog-service';
import { ToastCenter } from '../core/toasts/toast-center';
import { ShortcutRegistry } from '../core/shortcuts/shortcut-registry';
import { ProfileStore } from '../sessions/profile-store';
import { PaletteCommands } from '../workbench/palette/palette-commands';
import { TornelDockLayout } from '../workbench/dock/dock-service';
import { waitForState } from '../../testing/wait-for-state';
import { NEW_SCRIPT_CONTENT } from './categories';
import { dropTargetAt } from './card-drop';
import { logPathOf, taskCommand } from './crontab-model';
import { TornelScripts, hexDigits } from './tornel-scripts';
import { ROOT, dir, file, openTornelPage, pageTestHooks, profileOf, typeInto, type Server } from './tornel-test-kit';

const FOREIGN = '17 4 * * 2\t/usr/bin/backup --all  # kept\r';
const BACKUP = `${ROOT}/db/backup.sh`;
const NIGHTLY = `${ROOT}/db/old/nightly.sh`;
const lineOf = (expression: string, path: string) => `${expression} ${taskCommand(path, logPathOf(ROOT, path))}`;
/** A line as the page rewrites it on this server, which has flock. */
const rewritten = (expression: string, path: string) =>
  `${expression} ${taskCommand(path, logPathOf(ROOT, path), { flock: true })}`;
const CRONTAB = `MAILTO=ops\n${FOREIGN}\n${lineOf('0 3 * * *', BACKUP)}\n`;

function openPage(server: Partial<Server> = {}, crontab = CRONTAB) {
  return openTornelPage(
    crontab,
    {
      listing: {
        [ROOT]: [file('hello.sh'), dir('db'), dir('empty')],
        [`${ROOT}/db`]: [file('backup.sh'), dir('old')],
        [`${ROOT}/db/old`]: [file('nightly.sh')],
      },
      profiles: [profileOf({ scriptColors: [{ folder: 'db', tone: 'red' }], scriptOrder: ['db', '.'] })],
      ...server,
    },
    3,
  );
}

type Page = Awaited<ReturnType<typeof openPage>>;

const toasts = () =>
  TestBed.inject(ToastCenter)
    .toasts()
    .map((t) => `${t.message}${t.detail ? ` · ${t.detail}` : ''}`);
const press = (element: Element | null) => (element as HTMLElement).click();
const group = (page: Page, folder: string) => page.one(`[data-testid="tornel-group"][data-folder="${folder}"]`)!;
const args = (page: Page, cmd: string) => page.host.callsTo(cmd).map((c) => c.args as Record<string, unknown>);

async function answer(value: boolean | string): Promise<void> {
  const dialogs = TestBed.inject(DialogService);
  await waitForState(() => expect(dialogs.state()).not.toBeNull());
  dialogs.settle(value);
}

/** Clicks the dialog's main button once the page has drawn it enabled. */
async function confirmWhenReady(page: Page): Promise<void> {
  const button = () => page.one('[data-testid="script-confirm"] button') as HTMLButtonElement;
  await waitForState(() => expect(button().disabled).toBe(false));
  button().click();
}

async function openCreate(page: Page, name: string): Promise<void> {
  press(page.one('[data-testid="tornel-new-script"]'));
  await waitForState(() => expect(page.one('[data-testid="script-dialog"]')).not.toBeNull());
  typeInto(page.one('[data-testid="script-name"] input') as HTMLInputElement, name);
}

pageTestHooks();

describe('scripts and categories of the Tornel page', () => {
  it('creates a script in a category with its content and mode, and brings the Editor forward', async () => {
    const page = await openPage();
    await openCreate(page, 'dump');
    press(page.one('[data-testid="script-folder"][data-folder="db"]'));
    await waitForState(() =>
      expect(page.one('[data-testid="script-target"]')?.textContent?.trim()).toBe(`${ROOT}/db/dump.sh`),
    );
    await confirmWhenReady(page);
    await waitForState(() => expect(args(page, 'sftp_chmod')).toHaveLength(1));
    expect(args(page, 'sftp_write_text')).toEqual([
      expect.objectContaining({ path: `${ROOT}/db/dump.sh`, content: NEW_SCRIPT_CONTENT }),
    ]);
    expect(args(page, 'sftp_chmod')[0]).toMatchObject({ path: `${ROOT}/db/dump.sh`, mode: '755' });
    await waitForState(() => expect(page.one('[data-testid="script-dialog"]')).toBeNull());
    expect(TestBed.inject(TornelDockLayout).openPanels()).toContain('tornelEditor');
  });

  it.each([
    ['a/b', 'Un nom de fichier, pas un chemin.'],
    ['..', 'Ce nom est réservé.'],
    ['hello', 'Un script porte déjà ce nom dans ce dossier.'],
    // Its log would be db/backup.sh's: the second script of a shared log is refused.
    ['db-backup', `Ce script écrirait dans le même journal que ${BACKUP} : rien n’a été fait.`],
  ])('refuses the name %s in words and writes nothing', async (name, words) => {
    const page = await openPage();
    await openCreate(page, name);
    await waitForState(() => expect(page.one('[data-testid="script-fault"]')?.textContent).toContain(words));
    press(page.one('[data-testid="script-confirm"] button'));
    expect(args(page, 'sftp_write_text')).toEqual([]);
  });

  it('keeps the dialog and what was typed when the server refuses the file, and sets no mode', async () => {
    const page = await openPage({ fails: { sftp_write_text: 'Permission refusée' } });
    await openCreate(page, 'dump');
    await confirmWhenReady(page);
    const center = TestBed.inject(ToastCenter);
    await waitForState(() => expect(center.toasts().find((t) => t.kind === 'error')?.detail).toBe(`${ROOT}/dump.sh`));
    expect((page.one('[data-testid="script-name"] input') as HTMLInputElement).value).toBe('dump');
    expect(args(page, 'sftp_chmod')).toEqual([]);
  });

  it('moves a scheduled script by dialog: the file, its log and its line follow, the other lines stay', async () => {
    const page = await openPage();
    press(page.card('backup.sh').querySelector('[data-testid="tornel-move"]'));
    await waitForState(() => expect(page.one('[data-testid="script-dialog"]')).not.toBeNull());
    expect(page.one('[data-testid="script-dialog"]')!.textContent).toContain('La tâche planifiée suit le script');
    press(page.one('[data-testid="script-folder"][data-folder="."]'));
    await confirmWhenReady(page);
    await waitForState(() => expect(page.server.writes).toHaveLength(1));
    const moved = `${ROOT}/backup.sh`;
    expect(args(page, 'sftp_rename')).toEqual([
      expect.objectContaining({ from: BACKUP, to: moved }),
      expect.objectContaining({ from: logPathOf(ROOT, BACKUP), to: logPathOf(ROOT, moved) }),
    ]);
    expect(page.server.writes[0]).toBe(`MAILTO=ops\n${FOREIGN}\n${rewritten('0 3 * * *', moved)}\n`);
    await waitForState(() => expect(toasts()).toContain(`Script rangé · ${moved}`));
  });

  const hello = `${ROOT}/hello.sh`;
  const moved = `${ROOT}/db/hello.sh`;
  it.each([
    // In its own category only the row order changes; alone there, it goes first.
    ['its own category', { folder: '.', before: null }, [], [hello, BACKUP, NIGHTLY]],
    ['another category, before a card', { folder: 'db', before: BACKUP }, [[hello, moved]], [moved, BACKUP, NIGHTLY]],
  ])(
    'drops a card on %s: the file moves when its category changed, the row order is stored',
    async (_, target, renames, order) => {
      const page = await openPage();
      const scripts = page.fixture.debugElement.injector.get(TornelScripts);
      const script = scripts
        .allGroups()
        .flatMap((g) => g.scripts)
        .find((s) => s.path === hello)!;
      await scripts.onScriptDropped(script, target);
      expect(
        args(page, 'sftp_rename')
          .slice(0, 1)
          .map((a) => [a['from'], a['to']]),
      ).toEqual(renames);
      const id = page.session.remote.profileId()!;
      expect(TestBed.inject(ProfileStore).scriptRowOrderOf(id)).toEqual(order);
    },
  );

  it('removes a scheduled script and its line after asking, other lines byte for byte', async () => {
    const page = await openPage();
    press(page.card('backup.sh').querySelector('[data-testid="tornel-remove"]'));
    await answer(true);
    await waitForState(() => expect(args(page, 'sftp_remove')).toHaveLength(1));
    expect(page.server.writes).toEqual([`MAILTO=ops\n${FOREIGN}\n`]);
    expect(args(page, 'sftp_remove')[0]).toMatchObject({ path: BACKUP, isDir: false });
    await waitForState(() => expect(toasts()).toContain(`Script supprimé · ${BACKUP}`));
  });

  it('renames a category with its nested one: one crontab write, logs, colours and order follow', async () => {
    const crontab = `MAILTO=ops\n${FOREIGN}\n${lineOf('0 3 * * *', BACKUP)}\n${lineOf('*/5 * * * *', NIGHTLY)}\n`;
    const page = await openPage({}, crontab);
    press(group(page, 'db').querySelector('[data-testid="tornel-group-rename"]'));
    await answer('base');
    await waitForState(() => expect(page.server.writes).toHaveLength(1));
    const [backup, nightly] = [`${ROOT}/base/backup.sh`, `${ROOT}/base/old/nightly.sh`];
    expect(page.server.writes[0]).toBe(
      `MAILTO=ops\n${FOREIGN}\n${rewritten('0 3 * * *', backup)}\n${rewritten('*/5 * * * *', nightly)}\n`,
    );
    expect(args(page, 'sftp_rename').map((a) => [a['from'], a['to']])).toEqual([
      [`${ROOT}/db`, `${ROOT}/base`],
      [logPathOf(ROOT, BACKUP), logPathOf(ROOT, backup)],
      [logPathOf(ROOT, NIGHTLY), logPathOf(ROOT, nightly)],
    ]);
    const profile = TestBed.inject(ProfileStore).find(page.session.remote.profileId())!;
    expect(profile.scriptColors).toEqual([{ folder: 'base', tone: 'red' }]);
    expect(profile.scriptOrder).toEqual(['base', '.']);
  });

  it('removes a category only when it is empty, and never what a fresh listing still finds in it', async () => {
    const page = await openPage();
    const remove = (folder: string) =>
      group(page, folder).querySelector<HTMLButtonElement>('[data-testid="tornel-group-remove"]')!;
    expect(remove('db').disabled).toBe(true);

    // A folder that still holds what the deck does not show is kept without a question that it is empty.
    page.server.listing[`${ROOT}/empty`] = [file('.env', 0o100600)];
    press(remove('empty'));
    await waitForState(() =>
      expect(toasts()).toContain(
        `${ROOT}/empty contient encore des fichiers qui ne sont pas des cartes : le dossier est gardé.`,
      ),
    );
    expect(args(page, 'sftp_remove')).toEqual([]);
    expect(TestBed.inject(DialogService).state()).toBeNull();

    page.server.listing[`${ROOT}/empty`] = [];
    press(remove('empty'));
    await waitForState(() =>
      expect(TestBed.inject(DialogService).state()?.message).toBe('Le dossier est vide : il ne reste rien à perdre.'),
    );
    await answer(true);
    await waitForState(() => expect(args(page, 'sftp_remove')).toHaveLength(1));
    expect(args(page, 'sftp_remove')[0]).toMatchObject({ path: `${ROOT}/empty`, isDir: true });
    expect(page.host.callsTo('sftp_remove_all')).toEqual([]);
  });

  it('reorders categories by dragging a header grip, with a placeholder where it lands', async () => {
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame'] });
    // No layout here: the element under the pointer is the one the test names.
    const layout = document.elementFromPoint;
    try {
      const page = await openPage();
      const store = TestBed.inject(ProfileStore);
      const id = page.session.remote.profileId()!;
      let under: Element | null = null;
      document.elementFromPoint = () => under;
      const pointer = (type: string, target: EventTarget, clientY: number) =>
        target.dispatchEvent(new MouseEvent(type, { button: 0, clientX: 10, clientY, bubbles: true }));
      const grip = () => group(page, 'db').querySelector('[data-testid="tornel-group-grip"]')!;
      await waitForState(() => expect(grip()).not.toBeNull());

      // Less than 5 px is a press, not a drag.
      pointer('pointerdown', grip(), 10);
      pointer('pointermove', document, 13);
      pointer('pointerup', document, 13);
      expect(page.one('[data-testid="tornel-cat-placeholder"]')).toBeNull();

      pointer('pointerdown', grip(), 10);
      under = group(page, 'empty').querySelector('h3');
      pointer('pointermove', document, 200);
      vi.advanceTimersToNextFrame();
      await waitForState(() => expect(page.one('[data-testid="tornel-cat-placeholder"]')).not.toBeNull());
      // Coming from above, it takes the place after the category it is dropped on.
      expect(page.one('[data-testid="tornel-cat-placeholder"]')!.previousElementSibling).toBe(group(page, 'empty'));
      expect(group(page, 'db').classList).toContain('cat-dragging');
      pointer('pointerup', document, 200);
      await waitForState(() => expect(store.scriptOrderOf(id)).toEqual(['.', 'db/old', 'empty', 'db']));
      expect(page.one('[data-testid="tornel-cat-placeholder"]')).toBeNull();
    } finally {
      document.elementFromPoint = layout;
      vi.useRealTimers();
    }
  });

  it('creates a category, then orders and colours categories in the profile', async () => {
    const page = await openPage();
    press(page.one('[data-testid="tornel-new-category"]'));
    await answer('maintenance');
    await waitForState(() => expect(args(page, 'sftp_mkdir').map((a) => a['path'])).toContain(`${ROOT}/maintenance`));

    const store = TestBed.inject(ProfileStore);
    const id = page.session.remote.profileId()!;
    press(group(page, 'empty').querySelector('[data-testid="tornel-group-up"]'));
    await waitForState(() => expect(store.scriptOrderOf(id)).toEqual(['db', '.', 'empty', 'db/old']));

    press(group(page, 'empty').querySelector('[data-testid="tornel-group-color"]'));
    await waitForState(() => expect(page.one('[data-testid="tornel-hex"]')).not.toBeNull());
    typeInto(page.one('[data-testid="tornel-hex"]') as HTMLInputElement, '#7A5CC4x');
    expect((page.one('[data-testid="tornel-hex"]') as HTMLInputElement).value).toBe('7a5cc4');
    await waitForState(() =>
      expect((page.one('[data-testid="tornel-hex-apply"]') as HTMLButtonElement).disabled).toBe(false),
    );
    press(page.one('[data-testid="tornel-hex-apply"]'));
    await waitForState(() => expect(store.scriptColorOf(id, 'empty')).toBe('#7a5cc4'));
  });

  it('refuses every change on a read-only server before anything is sent', async () => {
    const page = await openPage({ profiles: [profileOf({ protection: 'readonly' })] });
    expect(page.one('[data-testid="tornel-new-script"]')).toBeNull();
    const scripts = page.fixture.debugElement.injector.get(TornelScripts);
    const backup = scripts
      .allGroups()
      .flatMap((g) => g.scripts)
      .find((s) => s.path === BACKUP)!;
    expect(await scripts.moveScriptTo(backup, `${ROOT}/backup.sh`)).toBe(false);
    await scripts.newCategory();
    expect(toasts()).toEqual([
      'Serveur en lecture seule : action refusée.',
      'Serveur en lecture seule : action refusée.',
    ]);
    expect(page.host.calls.filter((c) => /rename|mkdir|write|remove/.test(c.cmd))).toEqual([]);
  });
});

describe('the Tornel page keys and palette commands', () => {
  const chord = (key: string) => new KeyboardEvent('keydown', { key, ctrlKey: true, shiftKey: true, bubbles: true });
  const ids = () =>
    TestBed.inject(PaletteCommands)
      .commands()
      .map((c) => c.id)
      .filter((id) => id.startsWith('tornel:'));

  it('opens the new script dialog on mod+shift+s and offers the page commands while it lives', async () => {
    const page = await openPage();
    expect(TestBed.inject(ShortcutRegistry).handle(chord('S'))).toBe(true);
    await waitForState(() => expect(page.one('[data-testid="script-dialog"]')).not.toBeNull());
    expect(ids()).toEqual(['tornel:new-script', 'tornel:new-category', 'tornel:check']);
    page.fixture.destroy();
    expect(ids()).toEqual([]);
  });

  it('offers neither key nor change on a read-only server', async () => {
    await openPage({ profiles: [profileOf({ protection: 'readonly' })] });
    expect(TestBed.inject(ShortcutRegistry).handle(chord('C'))).toBe(false);
    expect(ids()).toEqual(['tornel:check']);
  });
});

describe('dropTargetAt', () => {
  const box = (left: number, top: number, right: number, bottom: number) => ({ left, top, right, bottom });
  const areas = [
    { folder: '.', box: box(0, 0, 400, 100) },
    { folder: 'db', box: box(0, 100, 400, 200) },
  ];
  const cards = [
    { folder: '.', path: 'a', box: box(10, 10, 110, 60) },
    { folder: '.', path: 'b', box: box(120, 10, 220, 60) },
  ];
  it.each([
    ['left half of a card: before it', 30, 30, { folder: '.', before: 'a' }],
    ['right half of a card: before the next', 100, 30, { folder: '.', before: 'b' }],
    ['right of the last card: at the end', 300, 30, { folder: '.', before: null }],
    ['a category without cards', 50, 150, { folder: 'db', before: null }],
    ['below every area: the nearest', 50, 260, { folder: 'db', before: null }],
  ])('%s', (_, x, y, target) => {
    expect(dropTargetAt(x, y, areas, cards)).toEqual(target);
  });

  it('keeps hexadecimal digits only, lower-cased, six at most', () => {
    expect(hexDigits('#7A5CC4x')).toBe('7a5cc4');
    expect(hexDigits('zz12ab34ef')).toBe('12ab34');
  });
});

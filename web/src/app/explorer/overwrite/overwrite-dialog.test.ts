import { TestBed, type ComponentFixture } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { lineDiff } from '../../core/diff/line-diff';
import { OverwriteDialog } from './overwrite-dialog';
import { OverwriteService, type DiffLine, type OverwriteAnswer, type OverwriteRequest } from './overwrite-service';

// 15 March 2024, 14:05 and 09:30 local time, in seconds.
const NEWER = new Date(2024, 2, 15, 14, 5).getTime() / 1000;
const OLDER = new Date(2024, 2, 15, 9, 30).getTime() / 1000;

function request(overrides: Partial<OverwriteRequest> = {}): OverwriteRequest {
  return {
    name: 'index.php',
    batch: false,
    remoteNewer: false,
    remote: { exists: true, isDir: false, size: 1536, mtime: NEWER },
    local: { exists: true, isDir: false, size: 200, mtime: 0 },
    ...overrides,
  };
}

/** A loader the test finishes by hand. */
function heldLoader(): { load: () => Promise<DiffLine[] | null>; finish: (lines: DiffLine[] | null) => void } {
  let finish!: (lines: DiffLine[] | null) => void;
  const pending = new Promise<DiffLine[] | null>((resolve) => (finish = resolve));
  return { load: () => pending, finish };
}

describe('app-overwrite-dialog', () => {
  let fixture: ComponentFixture<OverwriteDialog>;
  let service: OverwriteService;

  beforeEach(async () => {
    fixture = TestBed.createComponent(OverwriteDialog);
    service = TestBed.inject(OverwriteService);
    await fixture.whenStable();
  });

  afterEach(() => fixture.destroy());

  const host = () => fixture.nativeElement as HTMLElement;
  const byTestId = (id: string) => host().querySelector<HTMLElement>(`[data-testid="${id}"]`);
  const press = (id: string) => byTestId(id)!.querySelector('button')!.click();
  const buttons = () =>
    [...host().querySelectorAll<HTMLElement>('[modal-foot] app-button')].map((button) =>
      button.getAttribute('data-testid'),
    );

  /** Lets a finished loader's answer through, then draws. */
  async function drawn(): Promise<void> {
    await new Promise((resolve) => setTimeout(resolve));
    await fixture.whenStable();
  }

  /** Asks and lets the dialog draw; the answer comes wrapped, or awaiting this would wait for it. */
  async function ask(asked: OverwriteRequest): Promise<{ answer: Promise<OverwriteAnswer> }> {
    const answer = service.request(asked);
    await fixture.whenStable();
    return { answer };
  }

  it('shows a name holding a bidirectional control escaped in its title', async () => {
    const { answer } = await ask(request({ name: 'facture\u202Egpj.php' }));
    expect(host().textContent).toContain('facture<U+202E>gpj.php');
    expect(host().innerHTML).not.toContain('\u202E');
    press('overwrite-skip');
    await expect(answer).resolves.toBe('cancel');
  });

  it.each<[string, Partial<OverwriteRequest>, string[]]>([
    ['a single file', {}, ['overwrite-skip', 'overwrite-overwrite']],
    [
      'a batch',
      { batch: true },
      ['overwrite-skip-all', 'overwrite-overwrite-all', 'overwrite-skip', 'overwrite-overwrite'],
    ],
    [
      'a batch that can keep both',
      { batch: true, canKeepBoth: true },
      ['overwrite-skip-all', 'overwrite-overwrite-all', 'overwrite-keep-both', 'overwrite-skip', 'overwrite-overwrite'],
    ],
  ])('offers the buttons of %s, in order', async (_case, overrides, expected) => {
    await ask(request(overrides));
    expect(buttons()).toEqual(expected);
  });

  it.each<[string, OverwriteAnswer]>([
    ['overwrite-skip-all', 'skip-all'],
    ['overwrite-overwrite-all', 'overwrite-all'],
    ['overwrite-keep-both', 'keep-both'],
    ['overwrite-skip', 'cancel'],
    ['overwrite-overwrite', 'overwrite'],
  ])('%s answers "%s" and closes', async (button, expected) => {
    const { answer } = await ask(request({ batch: true, canKeepBoth: true }));
    press(button);
    await expect(answer).resolves.toBe(expected);
    await fixture.whenStable();
    expect(byTestId('overwrite-dialog')).toBeNull();
  });

  it('answers "cancel" on a click of the overlay', async () => {
    const { answer } = await ask(request());
    host().querySelector<HTMLElement>('.backdrop')!.click();
    await expect(answer).resolves.toBe('cancel');
  });

  it('shows both sides with sizes and French dates, and warns when the destination is newer', async () => {
    await ask(request({ remoteNewer: true }));
    expect(host().querySelector('h2')?.textContent).toBe('« index.php » existe déjà');
    expect(byTestId('overwrite-newer')?.querySelector('strong')?.textContent).toBe('plus récente');
    expect(byTestId('overwrite-target')?.classList).toContain('newer');
    expect(byTestId('overwrite-target')?.textContent).toContain('Serveur : version actuelle (sera remplacée)');
    expect(byTestId('overwrite-target')?.textContent).toContain('1.5 Ko · modifié le 15/03/24 14:05');
    expect(byTestId('overwrite-source')?.textContent).toContain('Local : ce que tu envoies');
    expect(byTestId('overwrite-source')?.textContent).toContain('200 o · date inconnue');
    expect(host().querySelector('.intro strong')?.textContent).toBe(
      'remplacer la version du serveur par ta version locale.',
    );

    service.settle('cancel');
    await ask(request({ canKeepBoth: true, remote: { exists: true, isDir: false, size: 1, mtime: OLDER } }));
    expect(byTestId('overwrite-newer')).toBeNull();
    expect([...host().querySelectorAll('.intro strong')].map((strong) => strong.textContent)).toEqual([
      'remplacer',
      'garder les deux',
    ]);
  });

  it('loads the diff on demand, shows the counts side by side or unified, and starts over after an answer', async () => {
    const loader = heldLoader();
    await ask(request({ loadDiff: loader.load }));
    press('overwrite-show-diff');
    await fixture.whenStable();
    expect(byTestId('overwrite-diff-loading')?.textContent).toBe('Calcul des différences…');

    loader.finish(lineDiff('a\nb', 'a\nc\nd'));
    await drawn();
    expect(byTestId('overwrite-diff-removed')?.textContent).toBe('−1 retirées');
    expect(byTestId('overwrite-diff-added')?.textContent).toBe('+2 ajoutées');
    const split = byTestId('overwrite-diff-split')!;
    expect([...split.querySelectorAll('.column-head')].map((head) => head.textContent)).toEqual([
      'Serveur (actuel)',
      'Local (à envoyer)',
    ]);
    const cells = [...split.querySelectorAll<HTMLElement>('.cell')];
    expect(cells.map((cell) => cell.textContent)).toEqual(['1a', '1a', '2b', '2c', '', '3d']);
    expect(
      cells.map((cell) => (cell.classList.contains('del') ? 'del' : cell.classList.contains('add') ? 'add' : '')),
    ).toEqual(['', '', 'del', 'add', '', 'add']);

    byTestId('overwrite-diff-mode')!.querySelector<HTMLElement>('[data-value="unified"]')!.click();
    await fixture.whenStable();
    expect([...byTestId('overwrite-diff-unified')!.querySelectorAll('.line')].map((line) => line.textContent)).toEqual([
      ' a',
      '-b',
      '+c',
      '+d',
    ]);

    press('overwrite-skip');
    await ask(request({ loadDiff: loader.load }));
    expect(byTestId('overwrite-show-diff')).not.toBeNull();
    expect(byTestId('overwrite-diff-unified')).toBeNull();
  });

  it.each<[string, () => Promise<DiffLine[] | null>]>([
    ['the loader finds no diff', () => Promise.resolve(null)],
    ['the loader fails', () => Promise.reject(new Error('lecture impossible'))],
  ])('says the preview is unavailable when %s', async (_case, loadDiff) => {
    await ask(request({ loadDiff }));
    press('overwrite-show-diff');
    await drawn();
    expect(byTestId('overwrite-diff-unavailable')?.textContent).toBe(
      'Aperçu indisponible (fichier binaire ou trop volumineux).',
    );
  });

  it('heads the diff with the columns of the sides when they bring their own', async () => {
    const loader = heldLoader();
    const sides = { target: 'T', source: 'S', targetIcon: 'monitor', sourceIcon: 'server' };
    await ask(
      request({
        loadDiff: loader.load,
        sides: { ...sides, targetColumn: 'Local (actuel)', sourceColumn: 'Serveur (à télécharger)' },
      }),
    );
    press('overwrite-show-diff');
    loader.finish(lineDiff('a', 'b'));
    await drawn();
    const heads = [...byTestId('overwrite-diff-split')!.querySelectorAll('.column-head')].map(
      (head) => head.textContent,
    );
    expect(heads).toEqual(['Local (actuel)', 'Serveur (à télécharger)']);
  });

  it('does not show a diff that arrives after its question was answered and the next file’s shown', async () => {
    const loader = heldLoader();
    await ask(request({ loadDiff: loader.load }));
    press('overwrite-show-diff');
    await ask(request({ name: 'other.php' }));
    expect(host().querySelector('h2')?.textContent).toBe('« index.php » existe déjà');
    service.settle('cancel');
    loader.finish(lineDiff('a', 'b'));
    await drawn();
    expect(host().querySelector('h2')?.textContent).toBe('« other.php » existe déjà');
    expect(byTestId('overwrite-show-diff')).not.toBeNull();
    expect(byTestId('overwrite-diff-split')).toBeNull();
  });
});

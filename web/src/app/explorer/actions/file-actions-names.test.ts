import { TestBed } from '@angular/core/testing';
import { describe, expect, it, vi } from 'vitest';
import { DialogService, type DialogState } from '../../core/dialogs/dialog-service';
import { ToastCenter } from '../../core/toasts/toast-center';
import { DirectoryListing, type ListingEntry, type StatResult } from '../../sessions/directory-listing';
import { installFakeHost } from '../../../testing/fake-host';
import { FileActions } from './file-actions';

/** Records what the listing was asked to create or rename. */
class RecordingListing extends DirectoryListing {
  readonly renamed: [string, string][] = [];
  readonly dirs: string[] = [];
  readonly files: string[] = [];

  constructor() {
    super();
    this.currentPathState.set('/srv');
  }

  protected async fetchEntries(): Promise<ListingEntry[]> {
    return [];
  }
  /** What a navigation that lands does to the folder shown. */
  showFolder(path: string): void {
    this.currentPathState.set(path);
  }
  protected async makeDir(path: string): Promise<void> {
    this.dirs.push(path);
  }
  protected async makeFile(path: string): Promise<void> {
    this.files.push(path);
  }
  protected async removePath(): Promise<void> {}
  protected async renamePath(from: string, to: string): Promise<void> {
    this.renamed.push([from, to]);
  }
  async stat(): Promise<StatResult | undefined> {
    return undefined;
  }
}

function setup() {
  installFakeHost();
  return {
    listing: TestBed.runInInjectionContext(() => new RecordingListing()),
    actions: TestBed.inject(FileActions),
    dialogs: TestBed.inject(DialogService),
    toasts: TestBed.inject(ToastCenter),
  };
}

async function answer(dialogs: DialogService, reply: string | null): Promise<DialogState> {
  await expect.poll(() => dialogs.state()).not.toBeNull();
  const asked = dialogs.state()!;
  dialogs.settle(reply);
  return asked;
}

const entry: ListingEntry = { name: 'old.txt', isDir: false, size: 3 };

describe('FileActions names', () => {
  it.each<[string | null, [string, string][]]>([
    ['  new.txt ', [['/srv/old.txt', '/srv/new.txt']]],
    ['old.txt', []],
    ['a/b', []],
    ['..', []],
    ['with\ttab', []],
    ['   ', []],
    [null, []],
  ])('renaming to %j', async (typed, renamed) => {
    const { listing, actions, dialogs } = setup();
    const done = actions.renameEntry(listing, entry);
    expect(await answer(dialogs, typed)).toMatchObject({
      kind: 'prompt',
      title: 'Renommer « old.txt »',
      value: 'old.txt',
      confirmLabel: 'Renommer',
    });
    expect(await done).toBe(renamed.length > 0);
    expect(listing.renamed).toEqual(renamed);
  });

  it.each<[string, string | null]>([
    ['notes', '/srv/notes.txt'],
    ['archive.tar', '/srv/archive.tar'],
    ['.env', '/srv/.env'],
    ['a\\b', null],
  ])('a new file typed %j is created as %s', async (typed, created) => {
    const { listing, actions, dialogs } = setup();
    const done = actions.createFileIn(listing, 'Nouveau fichier local');
    expect(await answer(dialogs, typed)).toMatchObject({
      title: 'Nouveau fichier local',
      message: 'Sans extension, le fichier sera créé en .txt.',
      placeholder: 'nom-du-fichier.txt',
      confirmLabel: 'Créer',
    });
    expect(await done).toBe(created !== null);
    expect(listing.files).toEqual(created === null ? [] : [created]);
  });

  it('creates a folder under the name typed, as typed, and refuses a path', async () => {
    const { listing, actions, dialogs } = setup();
    let done = actions.createDirIn(listing, 'Nouveau dossier local');
    expect(await answer(dialogs, 'logs')).toMatchObject({ placeholder: 'nom-du-dossier', confirmLabel: 'Créer' });
    expect(await done).toBe(true);
    done = actions.createDirIn(listing, 'Nouveau dossier local');
    await answer(dialogs, 'a/b');
    expect(await done).toBe(false);
    expect(listing.dirs).toEqual(['/srv/logs']);
  });

  it.each<[string, (from: ReturnType<typeof setup>) => Promise<boolean>, keyof RecordingListing, unknown]>([
    [
      'a rename',
      ({ listing, actions }) => actions.renameEntry(listing, entry),
      'renamed',
      [['/srv/old.txt', '/srv/n']],
    ],
    ['a new folder', ({ listing, actions }) => actions.createDirIn(listing, 'Nouveau dossier'), 'dirs', ['/srv/n']],
    ['a new file', ({ listing, actions }) => actions.createFileIn(listing, 'Nouveau fichier'), 'files', ['/srv/n.txt']],
  ])(
    '%s stays in the folder it was asked in when another folder lands before the answer',
    async (_what, start, made, expected) => {
      const context = setup();
      const done = start(context);
      await expect.poll(() => context.dialogs.state()).not.toBeNull();
      context.listing.showFolder('/srv/newfolder');
      context.dialogs.settle('n');
      expect(await done).toBe(true);
      expect(context.listing[made]).toEqual(expected);
    },
  );

  it('keeps what the trash could not move selected', async () => {
    const { listing, actions } = setup();
    const remote = listing as unknown as Parameters<FileActions['trashSelection']>[0];
    vi.spyOn(listing, 'selectedEntries').mockReturnValue([entry, { name: 'b', isDir: true, size: 0 }]);
    const trash = { trash: vi.fn(async () => ['b']) };
    await actions.trashSelection(remote, trash);
    expect(trash.trash).toHaveBeenCalledWith([entry, { name: 'b', isDir: true, size: 0 }]);
    expect([...listing.selection()]).toEqual(['b']);
  });
});

describe('FileActions copy', () => {
  it('offers names and paths, singular or plural, and copies them one a line', async () => {
    const { actions, toasts } = setup();
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });

    const one = actions.copyActions([{ name: 'a' }], ['/srv/a']);
    expect(one.label).toBe('Copier');
    expect(one.children?.map((child) => child.label)).toEqual(['Le nom', 'Le chemin']);
    const many = actions.copyActions([{ name: 'a' }, { name: 'b' }], ['/srv/a', '/srv/b']);
    expect(many.children?.map((child) => child.label)).toEqual(['Les noms', 'Les chemins']);

    many.children?.[1].action?.();
    await expect.poll(() => toasts.toasts().length).toBe(1);
    expect(writeText).toHaveBeenCalledWith('/srv/a\n/srv/b');
    expect(toasts.toasts()[0]).toMatchObject({ kind: 'success', message: 'Chemin copié', detail: '/srv/a\n/srv/b' });

    many.children?.[0].action?.();
    await expect.poll(() => writeText.mock.calls.length).toBe(2);
    expect(writeText).toHaveBeenLastCalledWith('a\nb');
  });

  it('says so when the clipboard cannot be reached', async () => {
    const { actions, toasts } = setup();
    Object.defineProperty(navigator, 'clipboard', {
      value: { writeText: async () => Promise.reject(new Error('NotAllowedError')) },
      configurable: true,
    });
    await actions.copyPath('/srv/a');
    expect(toasts.toasts().map((toast) => [toast.kind, toast.message])).toEqual([
      ['error', 'Le presse-papier n’est pas accessible'],
    ]);
  });
});

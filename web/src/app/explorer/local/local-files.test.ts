import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { ActivityJournal } from '../../core/journal/activity-journal';
import { SettingsStore } from '../../core/settings/settings-store';
import { ToastCenter } from '../../core/toasts/toast-center';
import { installFakeHost, type FakeHost } from '../../../testing/fake-host';
import { LocalFiles, downloadTarget } from './local-files';
import { openLink, revealPath } from './opener';

/** A small disk the fake host answers the local commands from: folders and files by absolute path. */
function disk(folders: string[], files: string[] = [], home: string | null = '/home/ana'): FakeHost {
  const dirs = new Set(folders);
  const plain = new Set(files);
  const children = (path: string) =>
    [...dirs, ...plain]
      .filter((entry) => entry !== path && entry.slice(0, entry.lastIndexOf('/') || 1) === path)
      .map((entry) => ({ name: entry.slice(entry.lastIndexOf('/') + 1), is_dir: dirs.has(entry), size: 0 }));
  return installFakeHost((cmd, args) => {
    const path = String(args['path']);
    switch (cmd) {
      case 'local_home_dir':
        if (home === null) throw 'Impossible de trouver le dossier home';
        return home;
      case 'local_list_dir':
        if (!dirs.has(path)) throw `VELMAR_ERR:read_dir\u001f${path} : No such file or directory`;
        return children(path);
      case 'local_mkdir':
        if (dirs.has(path)) throw `VELMAR_ERR:mkdir\u001f${path} : File exists`;
        dirs.add(path);
        return null;
      case 'local_remove_all':
        for (const entry of [...dirs]) if (entry === path || entry.startsWith(`${path}/`)) dirs.delete(entry);
        return null;
      case 'local_remove':
        plain.delete(path);
        return null;
      case 'local_stat':
        if (path === '/broken') throw 'Chemin refusé (composant « .. ») : /broken';
        return { exists: dirs.has(path) || plain.has(path), isDir: dirs.has(path), size: 0, mtime: 0 };
      case 'local_read_text':
        throw `Ouverture de ${path} impossible : No such file or directory`;
      default:
        return null;
    }
  });
}

function local(): LocalFiles {
  return TestBed.inject(LocalFiles);
}

describe('LocalFiles', () => {
  describe('start folder', () => {
    it('opens at the home folder, with no error, when the anchor has gone away; a second init lists nothing', async () => {
      const host = disk(['/', '/home', '/home/ana']);
      TestBed.inject(SettingsStore).update({ localHome: '  /gone  ' });
      await local().init();
      expect(local().currentPath()).toBe('/home/ana');
      expect(local().error()).toBeNull();
      expect(local().canGoBack()).toBe(false);
      expect(host.callsTo('local_list_dir').map((call) => (call.args as { path: string }).path)).toEqual([
        '/gone',
        '/home/ana',
      ]);

      await local().init();
      expect(host.callsTo('local_list_dir')).toHaveLength(2);
      expect(local().initialized()).toBe(true);
    });

    it('opens at the anchor when it lists, and at "/" when there is no home folder', async () => {
      disk(['/', '/srv'], [], null);
      TestBed.inject(SettingsStore).update({ localHome: '/srv' });
      await local().init();
      expect(local().currentPath()).toBe('/srv');

      TestBed.resetTestingModule();
      localStorage.clear();
      disk(['/', '/srv'], [], null);
      await local().init();
      expect(local().currentPath()).toBe('/');
      expect(local().error()).toBeNull();
    });
  });

  describe('writes', () => {
    it('removes a folder with local_remove_all and a file with local_remove, isDir false, journaling each', async () => {
      const host = disk(['/', '/tmp', '/tmp/old', '/tmp/old/inner'], ['/tmp/a.txt']);
      await local().removeEntry('/tmp/old', true);
      await local().removeEntry('/tmp/a.txt', false);
      expect(host.callsTo('local_remove_all').map((call) => call.args)).toEqual([
        { path: '/tmp/old', progressId: expect.stringMatching(/^local-/) },
      ]);
      expect(host.callsTo('local_remove').map((call) => call.args)).toEqual([{ path: '/tmp/a.txt', isDir: false }]);
      const journal = TestBed.inject(ActivityJournal).entries();
      expect(journal.map((entry) => [entry.kind, entry.scope, entry.target, entry.detail, entry.ok])).toEqual([
        ['remove', 'local', '/tmp/a.txt', null, true],
        ['remove', 'local', '/tmp/old', 'récursif', true],
      ]);
    });

    it('journals a failed write with its text, then passes the failure on unchanged', async () => {
      disk(['/', '/tmp']);
      const failure = await local()
        .createDir('/tmp')
        .then(
          () => null,
          (error: unknown) => error,
        );
      expect(failure).toBe('VELMAR_ERR:mkdir\u001f/tmp : File exists');
      const [entry] = TestBed.inject(ActivityJournal).entries();
      expect(entry).toMatchObject({ kind: 'mkdir', target: '/tmp', detail: failure, ok: false });
    });

    it('lists, creates and renames through the listing model, with the journal’s details', async () => {
      const host = disk(['/', '/work']);
      await local().listDir('/work');
      expect(await local().mkdir('docs')).toBe(true);
      expect(
        local()
          .entries()
          .map((entry) => entry.name),
      ).toEqual(['docs']);
      await local().mkfile('notes.txt');
      await local().renameEntry('/work/docs', '/work/archive');
      expect(host.callsTo('local_rename')[0].args).toEqual({ from: '/work/docs', to: '/work/archive' });
      const details = TestBed.inject(ActivityJournal)
        .entries()
        .map((entry) => [entry.kind, entry.detail]);
      expect(details).toEqual([
        ['rename', '→ /work/archive'],
        ['mkdir', 'fichier'],
        ['mkdir', null],
      ]);

      expect(await local().mkdir('docs')).toBe(false);
      expect(local().error()).toBe('Création impossible : /work/docs : File exists');
    });
  });

  it('answers nothing for a stat or a read that failed', async () => {
    disk(['/', '/tmp']);
    expect(await local().stat('/tmp')).toEqual({ exists: true, isDir: true, size: 0, mtime: 0 });
    expect(await local().stat('/broken')).toBeUndefined();
    expect(await local().readText('/tmp/none', 262144)).toBeUndefined();
  });

  it('sets the anchor on the current folder, and removes it when toggled again', async () => {
    disk(['/', '/data']);
    const settings = TestBed.inject(SettingsStore);
    await local().listDir('/data');
    local().toggleAnchor();
    expect(settings.localHome()).toBe('/data');
    expect(local().isAnchor()).toBe(true);
    local().toggleAnchor();
    expect(settings.localHome()).toBe('');
    const toasts = TestBed.inject(ToastCenter).toasts();
    expect(toasts.map((toast) => [toast.message, toast.detail])).toEqual([
      ['Ancre posée, le panneau local s’ouvrira ici', '/data'],
      ['Ancre retirée', 'Ouverture au dossier personnel'],
    ]);
    const journal = TestBed.inject(ActivityJournal).entries();
    expect(journal.map((entry) => [entry.kind, entry.target, entry.detail])).toEqual([
      ['anchor', '/data', 'Ancre retirée, ouverture au dossier personnel'],
      ['anchor', '/data', 'Ouverture du panneau local'],
    ]);
  });

  it('targets the same download path whether the folder ends with "/" or not', () => {
    expect(downloadTarget('/home/ana/Téléchargements/', 'a.zip')).toBe('/home/ana/Téléchargements/a.zip');
    expect(downloadTarget('/home/ana/Téléchargements', 'a.zip')).toBe('/home/ana/Téléchargements/a.zip');
  });

  it('hands paths and links to the opener', async () => {
    const host = installFakeHost();
    await revealPath(['/a', '/b']);
    await openLink('https://example.org');
    expect(host.calls.map((call) => [call.cmd, call.args])).toEqual([
      ['plugin:opener|reveal_item_in_dir', { path: '/a' }],
      ['plugin:opener|reveal_item_in_dir', { path: '/b' }],
      ['plugin:opener|open_url', { url: 'https://example.org' }],
    ]);
  });
});

import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { installFakeHost } from '../../testing/fake-host';
import { I18nService } from '../core/i18n/i18n.service';
import { ToastCenter } from '../core/toasts/toast-center';
import { DEFAULT_RECORD } from './appearance-rules';
import { AppearanceService } from './appearance-service';
import { CustomThemeService } from './custom-theme-service';
import { ThemeService } from './theme-service';
import { THEME_FILE_MAX_BYTES, ThemeShareService } from './theme-share';

const PICKED = '/home/u/velmar-theme-nuit.json';

/** A host whose dialog picks `PICKED`, which holds `text` (or is `size` bytes long). */
function hostWith(text: string, size = text.length) {
  return installFakeHost((cmd) => {
    if (cmd === 'plugin:dialog|open') return PICKED;
    if (cmd === 'local_stat') return { exists: true, isDir: false, size };
    if (cmd === 'local_read_text') return text;
    return null;
  });
}

function services() {
  return {
    share: TestBed.inject(ThemeShareService),
    themes: TestBed.inject(ThemeService),
    appearance: TestBed.inject(AppearanceService),
    custom: TestBed.inject(CustomThemeService),
    toasts: TestBed.inject(ToastCenter),
  };
}

/** What an import could change, the stored keys included. */
function look(s: ReturnType<typeof services>) {
  TestBed.tick();
  return {
    preference: s.themes.preference(),
    accent: s.themes.accent(),
    custom: s.custom.custom(),
    appearance: s.appearance.appearance(),
    stored: Object.fromEntries(Object.keys(localStorage).map((key) => [key, localStorage.getItem(key)])),
  };
}

const themeFile = (over: Record<string, unknown> = {}) =>
  JSON.stringify({
    app: 'Velmar',
    kind: 'theme',
    format: 1,
    name: 'Nuit',
    base: 'contrast',
    accent: 'unicorn',
    tokens: { text: '#ABC', accent: '#00aa00' },
    appearance: { ...DEFAULT_RECORD, text: 'grand' },
    ...over,
  });

describe('exporting a theme', () => {
  it('writes the whole look under the slug of its name, then says where', async () => {
    const host = installFakeHost((cmd) => (cmd === 'local_export_config' ? '/home/u/Downloads/x.json' : null));
    const s = services();
    s.themes.select('dark');
    s.themes.selectAccent('jade');
    s.custom.setToken('text', '#fafafa');
    s.share.name.set('Été indien!');

    const done = s.share.export();
    expect(s.share.status()).toEqual({ kind: 'working' });
    await s.share.export();
    await done;

    const calls = host.callsTo('local_export_config');
    expect(calls).toHaveLength(1);
    const { fileName, contents } = calls[0].args as { fileName: string; contents: string };
    expect(fileName).toBe('velmar-theme-ete-indien.json');
    expect(JSON.parse(contents)).toEqual({
      app: 'Velmar',
      kind: 'theme',
      format: 1,
      name: 'Été indien!',
      base: 'dark',
      accent: 'jade',
      tokens: { text: '#fafafa' },
      appearance: DEFAULT_RECORD,
    });
    expect(s.share.status()).toEqual({ kind: 'done', path: '/home/u/Downloads/x.json' });
    expect(s.toasts.toasts()).toMatchObject([
      { kind: 'success', message: 'Thème exporté', detail: '/home/u/Downloads/x.json', key: 'theme-share' },
    ]);
  });

  it('reports a failed write in the status and a toast', async () => {
    installFakeHost((cmd) => {
      if (cmd === 'local_export_config') throw 'Impossible de trouver le dossier Téléchargements';
      return null;
    });
    const s = services();
    await s.share.export();
    expect(s.share.status()).toEqual({ kind: 'error', message: 'Impossible de trouver le dossier Téléchargements' });
    expect(s.toasts.toasts()).toMatchObject([
      {
        kind: 'error',
        message: "Le thème n'a pas pu être écrit",
        detail: 'Impossible de trouver le dossier Téléchargements',
      },
    ]);
  });
});

describe('importing a theme', () => {
  it('asks for a JSON file and applies all of it at once, a hidden accent and short colours included', async () => {
    const host = hostWith(themeFile());
    const s = services();
    await s.share.import();

    expect(host.callsTo('plugin:dialog|open')[0].args).toEqual({
      options: { multiple: false, filters: [{ name: 'JSON', extensions: ['json'] }] },
    });
    expect(host.callsTo('local_read_text')[0].args).toEqual({ path: PICKED, maxBytes: THEME_FILE_MAX_BYTES });
    expect(look(s)).toMatchObject({
      preference: 'contrast',
      accent: 'unicorn',
      custom: { tokens: { text: '#aabbcc', accent: '#00aa00' } },
      appearance: { ...DEFAULT_RECORD, text: 'grand' },
    });
    expect(document.documentElement.style.getPropertyValue('--text')).toBe('#aabbcc');
    expect(s.toasts.toasts()).toMatchObject([{ kind: 'success', message: 'Thème importé', detail: 'Nuit' }]);
  });

  it('takes away the custom colours when the file brings none, and leaves alone what it does not name', async () => {
    hostWith(JSON.stringify({ app: 'Velmar', kind: 'theme', tokens: null }));
    const s = services();
    s.themes.select('light');
    s.custom.setToken('text', '#fafafa');
    await s.share.import();
    expect(look(s)).toMatchObject({ preference: 'light', custom: null, appearance: DEFAULT_RECORD });
  });

  it.each<[string, string, number | undefined, string, string]>([
    [
      'unparseable text',
      '{"app": "Velmar",',
      undefined,
      "Ce fichier n'est pas du JSON lisible.",
      'This file is not readable JSON.',
    ],
    [
      'another program',
      themeFile({ app: 'Ailleurs' }),
      undefined,
      "Ce fichier n'est pas un thème Velmar.",
      'This file is not a Velmar theme.',
    ],
    [
      'a member of the wrong type',
      themeFile({ appearance: [] }),
      undefined,
      'Le champ « appearance » n’a pas le type attendu.',
      'The field “appearance” does not have the expected type.',
    ],
    [
      'a colour of eight digits',
      themeFile({ tokens: { text: '#aabbccdd' } }),
      undefined,
      'La couleur « text » n’est ni #rgb ni #rrggbb.',
      'The colour “text” is neither #rgb nor #rrggbb.',
    ],
    [
      'a file one byte over 4 MiB',
      themeFile(),
      THEME_FILE_MAX_BYTES + 1,
      'Le fichier dépasse 4 Mio.',
      'The file is larger than 4 MiB.',
    ],
  ])('refuses %s and changes nothing', async (_case, text, size, french, english) => {
    const host = hostWith(text, size);
    const s = services();
    s.themes.select('dark');
    s.custom.setToken('text', '#fafafa');
    const before = look(s);

    await s.share.import();
    expect(look(s)).toEqual(before);
    expect(s.toasts.toasts()).toMatchObject([{ kind: 'error', message: 'Import impossible', detail: french }]);
    if (size !== undefined) expect(host.callsTo('local_read_text')).toHaveLength(0);

    await TestBed.inject(I18nService).use('en');
    await s.share.import();
    expect(look(s)).toEqual({ ...before, stored: expect.anything() });
    expect(s.toasts.toasts()).toMatchObject([{ kind: 'error', message: 'Import failed', detail: english }]);
  });

  it('shows why a file could not be read, and does nothing when the dialog is cancelled', async () => {
    let picked: string | null = null;
    installFakeHost((cmd) => {
      if (cmd === 'plugin:dialog|open') return picked;
      if (cmd === 'local_stat') return { exists: true, isDir: false, size: 10 };
      if (cmd === 'local_read_text') throw 'Ouverture de /x impossible : Permission non accordée';
      return null;
    });
    const s = services();
    await s.share.import();
    expect(s.toasts.toasts()).toEqual([]);

    picked = '/x';
    await s.share.import();
    expect(s.toasts.toasts()).toMatchObject([
      { kind: 'error', message: 'Import impossible', detail: 'Ouverture de /x impossible : Permission non accordée' },
    ]);
  });
});

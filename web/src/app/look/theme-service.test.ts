import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { PaletteCommands } from '../workbench/palette/palette-commands';
import { dockIconAccent } from './dock-icon-sync';
import { lookCommands } from './look-commands';
import { ACCENT_KEY, SECRETS_KEY, THEME_KEY, ThemeService, loadLook } from './theme-service';

describe('loading the stored look', () => {
  it.each<[string, [string | null, string | null, string | null], ReturnType<typeof loadLook>]>([
    ['nothing stored', [null, null, null], { preference: 'auto', accent: 'velmar', unlocked: [] }],
    [
      'a stored choice',
      ['contrast', 'jade', '["stars"]'],
      { preference: 'contrast', accent: 'jade', unlocked: ['stars'] },
    ],
    ['the older unicorn theme', ['unicorn', 'jade', null], { preference: 'dark', accent: 'unicorn', unlocked: [] }],
    ['an unknown theme and accent', ['sepia', 'teal', null], { preference: 'auto', accent: 'velmar', unlocked: [] }],
    [
      'junk in the secrets list',
      ['dark', 'velmar', '["stars", 3, "teal", null, "stars", {"a": 1}, "rainbow"]'],
      { preference: 'dark', accent: 'velmar', unlocked: ['stars', 'rainbow'] },
    ],
    ['unreadable secrets', ['dark', 'velmar', '[stars'], { preference: 'dark', accent: 'velmar', unlocked: [] }],
    [
      'secrets that are no list',
      ['dark', 'velmar', '{"stars": true}'],
      { preference: 'dark', accent: 'velmar', unlocked: [] },
    ],
  ])('%s', (_case, [theme, accent, secrets], expected) => {
    expect(loadLook(theme, accent, secrets)).toEqual(expected);
  });
});

describe('the theme service', () => {
  const root = () => document.documentElement;

  it('sets the root attributes and stores the choice, except while persisting is off', () => {
    const themes = TestBed.inject(ThemeService);
    themes.select('contrast');
    themes.selectAccent('jade');
    TestBed.tick();
    expect([root().dataset['theme'], root().dataset['accent']]).toEqual(['contrast', 'jade']);
    expect([localStorage.getItem(THEME_KEY), localStorage.getItem(ACCENT_KEY)]).toEqual(['contrast', 'jade']);

    themes.setPersisting(false);
    themes.select('light');
    TestBed.tick();
    expect(root().dataset['theme']).toBe('light');
    expect(localStorage.getItem(THEME_KEY)).toBe('contrast');
  });

  it('offers a hidden accent only once unlocked or current, and remembers it unlocked for good', () => {
    const themes = TestBed.inject(ThemeService);
    const offered = () => themes.visibleAccents().map((accent) => accent.value);
    expect(offered()).toEqual(['velmar', 'unloved', 'jade']);
    themes.selectAccent('stars');
    expect(themes.accent()).toBe('velmar');

    themes.activateSecretAccent('stars');
    expect(themes.accent()).toBe('stars');
    themes.selectAccent('jade');
    expect(offered()).toEqual(['velmar', 'unloved', 'jade', 'stars']);
    expect(JSON.parse(localStorage.getItem(SECRETS_KEY)!)).toEqual(['stars']);

    themes.restoreAccent('rainbow');
    expect(offered()).toContain('rainbow');
  });

  it("reads another window's choice again from storage", () => {
    const themes = TestBed.inject(ThemeService);
    const unlocked = themes.unlocked();
    localStorage.setItem(THEME_KEY, 'dark');
    localStorage.setItem(ACCENT_KEY, 'unloved');
    themes.reloadFromStorage();
    expect([themes.preference(), themes.theme(), themes.accent()]).toEqual(['dark', 'dark', 'unloved']);
    // An equal list is kept as it was: nothing changed, nothing to announce.
    expect(themes.unlocked()).toBe(unlocked);
  });

  it('gives the palette one command per theme and per accent offered, never a hidden one', () => {
    const registry = TestBed.inject(PaletteCommands);
    TestBed.runInInjectionContext(() => registry.register(lookCommands()));
    const themes = TestBed.inject(ThemeService);
    themes.activateSecretAccent('stars');
    expect(registry.commands().map((command) => command.label)).toEqual([
      'Thème Automatique',
      'Thème Clair',
      'Thème Sombre',
      'Thème Contraste',
      'Accent Velmar',
      'Accent Unloved',
      'Accent Jade',
    ]);
    registry
      .commands()
      .find((command) => command.id === 'theme:contrast')!
      .run();
    registry
      .commands()
      .find((command) => command.id === 'accent:jade')!
      .run();
    expect([themes.preference(), themes.accent()]).toEqual(['contrast', 'jade']);
  });

  it.each([
    ['rainbow', 'velmar'],
    ['jade', 'jade'],
  ])('sends %s to the dock icon as %s', (accent, sent) => expect(dockIconAccent(accent)).toBe(sent));
});

import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it } from 'vitest';
import { DESIGN_MODE } from '../core/design-mode';
import { SETTINGS_KEY } from '../core/settings/settings-record';
import { SettingsStore } from '../core/settings/settings-store';
import { DockLayout } from '../workbench/dock/dock-service';
import { APPEARANCE_KEY, AppearanceService } from './appearance-service';
import { CUSTOM_THEME_KEY, CustomThemeService } from './custom-theme-service';
import { DESIGN_SECTION_KEY, DESIGN_TEMPLATES, DesignService, provideDesignMode } from './design-service';
import { ACCENT_KEY, THEME_KEY, ThemeService } from './theme-service';

afterEach(() => document.documentElement.removeAttribute('style'));

function velmarKeys(): Record<string, string | null> {
  const keys: Record<string, string | null> = {};
  for (let i = 0; i < localStorage.length; i++) {
    const key = localStorage.key(i)!;
    // The section and the settings (the terminal look) are stored at once by design.
    if (key.startsWith('velmar:') && key !== DESIGN_SECTION_KEY && key !== SETTINGS_KEY) {
      keys[key] = localStorage.getItem(key);
    }
  }
  return keys;
}

function services() {
  TestBed.configureTestingModule({ providers: [provideDesignMode()] });
  return {
    design: TestBed.inject(DesignService),
    themes: TestBed.inject(ThemeService),
    appearance: TestBed.inject(AppearanceService),
    custom: TestBed.inject(CustomThemeService),
    settings: TestBed.inject(SettingsStore),
    dock: TestBed.inject(DockLayout),
  };
}

describe('design mode', () => {
  it('is what the core reaches through its seam', () => {
    const { design } = services();
    expect(TestBed.inject(DESIGN_MODE)).toBe(design);
    expect(design.available).toBe(true);
  });

  it('stores nothing while open and puts everything back on discard', () => {
    const { design, themes, appearance, custom, settings, dock } = services();
    themes.selectAccent('jade');
    TestBed.tick();
    const stored = velmarKeys();
    const tree = dock.tree();

    design.start();
    themes.select('contrast');
    themes.selectAccent('unloved');
    appearance.update({ gradient: 'aube', radius: 'rond' });
    custom.setToken('text', '#123456');
    settings.update({ terminalFontSize: 15 });
    dock.reset();
    TestBed.tick();
    expect(design.dirty()).toBe(true);
    expect(document.documentElement.dataset['accent']).toBe('unloved');
    expect(velmarKeys()).toEqual(stored);

    design.discard();
    TestBed.tick();
    expect([themes.preference(), themes.accent(), appearance.gradient(), custom.custom()]).toEqual([
      'auto',
      'jade',
      'none',
      null,
    ]);
    expect(settings.terminalFontSize()).toBe(11);
    expect(dock.tree()).toBe(tree);
    expect(design.open()).toBe(false);
    expect(localStorage.getItem(CUSTOM_THEME_KEY)).toBeNull();
    expect(localStorage.getItem(ACCENT_KEY)).toBe('jade');
  });

  it('asks before leaving with changes, keeps editing on request, and stores everything on save', () => {
    const { design, themes, appearance } = services();
    design.start();
    design.requestClose();
    expect(design.open()).toBe(false);

    design.start();
    themes.select('light');
    appearance.update({ text: 'grand' });
    design.requestClose();
    expect([design.open(), design.asking()]).toEqual([true, true]);
    design.keepEditing();
    expect(design.asking()).toBe(false);

    design.requestClose();
    design.save();
    TestBed.tick();
    expect([design.open(), design.asking(), design.dirty()]).toEqual([false, false, false]);
    expect(localStorage.getItem(THEME_KEY)).toBe('light');
    expect(JSON.parse(localStorage.getItem(APPEARANCE_KEY)!).text).toBe('grand');
  });

  it('applies a ready-made look whole, custom colours removed, and knows when it is in effect', () => {
    const { design, themes, custom } = services();
    const ember = DESIGN_TEMPLATES.find((template) => template.id === 'ember')!;
    custom.setToken('text', '#123456');
    design.start();
    design.applyTemplate(ember);
    expect([themes.preference(), themes.accent(), custom.custom()]).toEqual(['dark', 'unloved', null]);
    expect(DESIGN_TEMPLATES.filter((template) => design.isTemplateActive(template)).map((t) => t.id)).toEqual([
      'ember',
    ]);
  });

  it('remembers the open section, and reads only a known one back', () => {
    localStorage.setItem('velmar:design-card', 'old');
    let { design } = services();
    expect(localStorage.getItem('velmar:design-card')).toBeNull();
    design.toggleSection('fond');
    expect(localStorage.getItem(DESIGN_SECTION_KEY)).toBe('fond');
    design.toggleSection('fond');
    expect([design.section(), localStorage.getItem(DESIGN_SECTION_KEY)]).toEqual([null, '']);

    design.toggleSection('terminal');
    TestBed.resetTestingModule();
    ({ design } = services());
    expect(design.section()).toBe('terminal');

    localStorage.setItem(DESIGN_SECTION_KEY, 'plasma');
    TestBed.resetTestingModule();
    ({ design } = services());
    expect(design.section()).toBeNull();
  });
});

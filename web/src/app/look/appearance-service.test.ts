import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it } from 'vitest';
import { SETTINGS_KEY } from '../core/settings/settings-record';
import { DEFAULT_RECORD } from './appearance-rules';
import { APPEARANCE_KEY, AppearanceService, storedAppearance } from './appearance-service';
import { ThemeService } from './theme-service';

const root = () => document.documentElement;
const property = (name: string) => root().style.getPropertyValue(name);

afterEach(() => root().removeAttribute('style'));

describe('the stored appearance', () => {
  it.each<[string, string | null, string | null, Partial<typeof DEFAULT_RECORD>]>([
    ['nothing stored', null, null, {}],
    ['unreadable text', '{gradient', null, {}],
    [
      'a record, field by field',
      '{"gradient":"aube","intensity":"marque","radius":"plasma"}',
      null,
      {
        gradient: 'aube',
        intensity: 72,
      },
    ],
    ['no record, the older logo switch on', null, '{"logoBackground":true}', { watermark: true }],
    ['a record wins over the older switch', '{}', '{"logoBackground":true}', {}],
    ['the older switch as text', null, '{"logoBackground":"yes"}', {}],
  ])('%s', (_case, stored, settings, expected) => {
    expect(storedAppearance(stored, settings)).toEqual({ ...DEFAULT_RECORD, ...expected });
  });
});

describe('the appearance service', () => {
  it('puts the record on the root element and stores it, except while persisting is off', () => {
    const appearance = TestBed.inject(AppearanceService);
    appearance.update({ gradient: 'halo', intensity: 50, panels: 'translucide', text: 'grand' });
    TestBed.tick();
    expect([root().dataset['gradient'], root().dataset['panels'], root().dataset['text']]).toEqual([
      'halo',
      'translucide',
      'grand',
    ]);
    expect(property('--grad')).toBe('0.5');
    // A named gradient comes from the style sheet.
    expect(property('--grad-image')).toBe('');
    expect(JSON.parse(localStorage.getItem(APPEARANCE_KEY)!).gradient).toBe('halo');

    appearance.setPersisting(false);
    appearance.update({ gradient: 'none' });
    TestBed.tick();
    expect(property('--grad')).toBe('0');
    expect(JSON.parse(localStorage.getItem(APPEARANCE_KEY)!).gradient).toBe('halo');
  });

  it('sets the free radius and gradient, and takes them away again for the named ones', () => {
    const appearance = TestBed.inject(AppearanceService);
    appearance.update({ radius: 'libre', radiusPx: 0, gradient: 'libre' });
    TestBed.tick();
    expect(
      ['--radius-lg', '--radius-md', '--radius-sm', '--space-xs', '--space-sm', '--space-md', '--space-lg'].map(
        property,
      ),
    ).toEqual(['0px', '0px', '0px', '6px', '9px', '12px', '18px']);
    expect(property('--grad-image')).toContain('radial-gradient(55% 55% at 10% 0%');

    appearance.update({ radius: 'net', gradient: 'aube' });
    TestBed.tick();
    expect([property('--radius-lg'), property('--space-xs'), property('--grad-image')]).toEqual(['', '', '']);
  });

  it('lets no hostile value reach a style', () => {
    const appearance = TestBed.inject(AppearanceService);
    appearance.set({
      markColor: 'red;--x:1',
      markImage: 'data:image/svg+xml;base64,PHN2Zz4=',
      colors: { from: '#fff)', to: 'url(http://example.org/x)' },
      spots: [{ tint: '#123456"); background: url(x' }],
    });
    TestBed.tick();
    expect(root().getAttribute('style')).not.toMatch(/--x|svg|example|url\(x/);
    expect([property('--mark-color'), property('--mark-image')]).toEqual(['', '']);
  });

  it('glows in the accent unless the record has its own colours; rainbow leaves its glow to the style sheet', () => {
    const appearance = TestBed.inject(AppearanceService);
    const themes = TestBed.inject(ThemeService);
    themes.selectAccent('jade');
    TestBed.tick();
    expect([property('--glow-solid'), property('--glow2-solid')]).toEqual(['#2f9e6e', '#5fc79b']);

    appearance.update({ colors: { from: '#112233', to: '#445566' } });
    TestBed.tick();
    expect(appearance.effectiveColors()).toEqual({ from: '#112233', to: '#445566' });
    expect(property('--glow')).toBe('rgba(17, 34, 51, 0.62)');

    appearance.update({ colors: null });
    themes.restoreAccent('rainbow');
    TestBed.tick();
    expect([property('--glow'), property('--glow-solid')]).toEqual(['', '']);
  });

  it("reads another window's record, keeping an equal one as it was", () => {
    const appearance = TestBed.inject(AppearanceService);
    const before = appearance.appearance();
    localStorage.setItem(APPEARANCE_KEY, JSON.stringify(DEFAULT_RECORD));
    appearance.reloadFromStorage();
    expect(appearance.appearance()).toBe(before);

    localStorage.setItem(APPEARANCE_KEY, JSON.stringify({ ...DEFAULT_RECORD, watermark: true, markSize: 500 }));
    localStorage.setItem(SETTINGS_KEY, '{"logoBackground":false}');
    appearance.reloadFromStorage();
    expect([appearance.watermark(), appearance.markSize()]).toEqual([true, 200]);
  });
});

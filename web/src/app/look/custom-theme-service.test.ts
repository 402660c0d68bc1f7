import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it } from 'vitest';
import {
  ATELIER_KEY,
  CUSTOM_THEME_KEY,
  CUSTOM_TOKENS,
  CustomThemeService,
  computedToHex,
  loadCustomTheme,
} from './custom-theme-service';

const root = () => document.documentElement;
const property = (name: string) => root().style.getPropertyValue(name);

afterEach(() => root().removeAttribute('style'));

describe('reading a custom theme', () => {
  it.each<[string, unknown, ReturnType<typeof loadCustomTheme>]>([
    ['nothing', null, null],
    ['tokens that are a list', { tokens: ['#000000'] }, null],
    ['no token left', { tokens: { 'elev-9': '#000000', text: 'red' } }, null],
    [
      'known six-digit tokens only',
      { tokens: { text: '#ABCDEF', accent: '#fff', border: '#000000;--x:1', 'elev-0': '#101010', shadow: '#000000' } },
      { tokens: { text: '#abcdef', 'elev-0': '#101010' } },
    ],
  ])('%s', (_case, value, expected) => expect(loadCustomTheme(value)).toEqual(expected));

  it.each([
    ['rgb(1, 2, 3)', '#010203'],
    ['rgba(255, 255, 255, 0.5)', '#ffffff'],
    ['rgb(10 20 30)', '#0a141e'],
    ['#A0B0C0', '#a0b0c0'],
    ['hsl(211 26% 8%)', null],
    ['', null],
  ])('reads the computed colour %s as %s', (computed, hex) => expect(computedToHex(computed)).toBe(hex));
});

describe('the custom theme service', () => {
  it('sets only known tokens with six-digit colours, with the tokens derived from them', () => {
    const custom = TestBed.inject(CustomThemeService);
    custom.setToken('danger', '#AA0000');
    custom.setToken('accent', '#00aa00');
    custom.setToken('shadow-md', '#000000');
    custom.setToken('text', '#fff');
    TestBed.tick();
    expect(custom.custom()).toEqual({ tokens: { danger: '#aa0000', accent: '#00aa00' } });
    expect([property('--danger'), property('--danger-solid'), property('--focus-ring')]).toEqual([
      '#aa0000',
      '#aa0000',
      '#00aa00',
    ]);
    expect(property('--danger-bg')).toBe('color-mix(in srgb, #aa0000 13%, transparent)');
    expect(JSON.parse(localStorage.getItem(CUSTOM_THEME_KEY)!)).toEqual(custom.custom());

    custom.reset();
    TestBed.tick();
    expect([property('--danger'), property('--danger-solid'), property('--focus-ring')]).toEqual(['', '', '']);
    expect(localStorage.getItem(CUSTOM_THEME_KEY)).toBeNull();
  });

  it('begins from the colours in effect, black where a colour cannot be read', () => {
    const custom = TestBed.inject(CustomThemeService);
    custom.begin();
    expect(Object.keys(custom.custom()!.tokens)).toEqual(CUSTOM_TOKENS);
    expect(Object.values(custom.custom()!.tokens).every((colour) => /^#[0-9a-f]{6}$/.test(colour))).toBe(true);
    custom.setToken('text', '#123456');
    custom.begin();
    expect(custom.custom()!.tokens.text).toBe('#123456');
  });

  it('keeps its hands off storage while persisting is off, and remembers the workshop unlock', () => {
    const custom = TestBed.inject(CustomThemeService);
    custom.setPersisting(false);
    custom.setToken('text', '#123456');
    TestBed.tick();
    expect(property('--text')).toBe('#123456');
    expect(localStorage.getItem(CUSTOM_THEME_KEY)).toBeNull();

    expect(custom.unlocked()).toBe(false);
    custom.unlock();
    expect(localStorage.getItem(ATELIER_KEY)).toBe('1');
  });

  it("reads another window's theme again, keeping an equal one as it was", () => {
    localStorage.setItem(CUSTOM_THEME_KEY, '{"tokens":{"text":"#123456"}}');
    localStorage.setItem(ATELIER_KEY, '1');
    const custom = TestBed.inject(CustomThemeService);
    const first = custom.custom();
    expect([first, custom.unlocked()]).toEqual([{ tokens: { text: '#123456' } }, true]);
    custom.reloadFromStorage();
    expect(custom.custom()).toBe(first);
    localStorage.setItem(CUSTOM_THEME_KEY, '{broken');
    custom.reloadFromStorage();
    expect(custom.custom()).toBeNull();
  });
});

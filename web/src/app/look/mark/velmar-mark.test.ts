import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it } from 'vitest';
import { BrandMark } from '../../core/brand-mark';
import { BRAND_MARK } from '../../core/brand-mark-token';
import type { Accent } from '../accents';
import { ThemeService } from '../theme-service';
import { VelmarMark, markMotion, markPictures } from './velmar-mark';

afterEach(() => localStorage.clear());

describe('the brand mark', () => {
  it.each<[Accent, boolean, string, string | null]>([
    ['jade', true, '/assets/webp/logos/jade-icon.webp', '/assets/webp/logos/jade-bg.webp'],
    ['stars', false, '/assets/webp/logos/stars-icon.webp', null],
    ['rainbow', true, '/assets/webp/logos/velmar-icon.webp', '/assets/webp/logos/velmar-bg.webp'],
  ])('%s with plate %s shows %s over %s', (accent, plate, icon, bg) => {
    expect(markPictures(accent, plate)).toEqual({ icon, plate: bg });
  });

  it.each<[Accent, Accent, string | null]>([
    ['rainbow', 'rainbow', 'follow'],
    ['rainbow', 'jade', 'turn'],
    ['jade', 'rainbow', null],
  ])('a %s mark in a %s window moves: %s', (shown, window, motion) => {
    expect(markMotion(shown, window)).toBe(motion);
  });

  it('follows the window accent unless told one, and draws the plate only when asked', async () => {
    @Component({
      imports: [VelmarMark],
      template: `<app-velmar-mark plate /><app-velmar-mark accent="rainbow" />`,
    })
    class Host {}
    const fixture = TestBed.createComponent(Host);
    const themes = TestBed.inject(ThemeService);
    themes.selectAccent('jade');
    await fixture.whenStable();
    const [plated, plain] = [...(fixture.nativeElement as HTMLElement).querySelectorAll('app-velmar-mark')];
    const sources = (mark: Element) => [...mark.querySelectorAll('img')].map((img) => img.getAttribute('src'));
    expect(sources(plated)).toEqual(['/assets/webp/logos/jade-bg.webp', '/assets/webp/logos/jade-icon.webp']);
    expect(sources(plain)).toEqual(['/assets/webp/logos/velmar-icon.webp']);
    expect(plain.getAttribute('data-motion')).toBe('turn');

    themes.selectAccent('unloved');
    await fixture.whenStable();
    expect(sources(plated)[1]).toBe('/assets/webp/logos/unloved-icon.webp');
  });

  it('reaches core screens through the seam, and leaves its place empty without it', async () => {
    @Component({ imports: [BrandMark], template: `<app-brand-mark plate />` })
    class Host {}
    const empty = TestBed.createComponent(Host);
    await empty.whenStable();
    expect((empty.nativeElement as HTMLElement).querySelector('img')).toBeNull();

    TestBed.resetTestingModule();
    TestBed.configureTestingModule({
      providers: [{ provide: BRAND_MARK, useValue: () => Promise.resolve(VelmarMark) }],
    });
    const fixture = TestBed.createComponent(Host);
    const drawn = () =>
      (fixture.nativeElement as HTMLElement).querySelectorAll('app-brand-mark > app-velmar-mark.plated img');
    await expect.poll(async () => (await fixture.whenStable(), drawn().length)).toBe(2);
  });
});

import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it } from 'vitest';
import type { Accent } from '../accents';
import { AppearanceService } from '../appearance-service';
import { ThemeService } from '../theme-service';
import { Watermark, themePicture } from './watermark';

const PICTURE = 'data:image/png;base64,iVBORw0KGgo=';

afterEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute('style');
});

describe('the watermark', () => {
  it.each<[Accent, string | null, string | null]>([
    ['unicorn', null, 'unicorn'],
    ['blahaj', null, 'blahaj'],
    ['unicorn', PICTURE, null],
    ['stars', null, null],
    ['velmar', null, null],
  ])('with the %s accent and picture %s, the accent picture is %s', (accent, image, picture) => {
    expect(themePicture(accent, image)).toBe(picture);
  });

  it('wears the accent picture until the user chooses one, then draws the user picture', async () => {
    const themes = TestBed.inject(ThemeService);
    themes.activateSecretAccent('blahaj');
    const fixture = TestBed.createComponent(Watermark);
    await fixture.whenStable();
    const host = fixture.nativeElement as HTMLElement;
    expect(host.dataset['picture']).toBe('blahaj');

    TestBed.inject(AppearanceService).update({ markImage: PICTURE, markMode: 'image' });
    await fixture.whenStable();
    expect(host.dataset['picture']).toBeUndefined();
    expect(host.classList).toContain('picture');
  });
});

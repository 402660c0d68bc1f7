import { signal } from '@angular/core';
import { TestBed, type ComponentFixture } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { IconCatalogue } from '../core/controls/icon-catalogue';
import { I18nService } from '../core/i18n/i18n.service';
import { ServerBadgeDialog, type BadgeValue } from './server-badge-dialog';

const LOGO = 'data:image/png;base64,AAAA';

describe('app-server-badge-dialog', () => {
  let fixture: ComponentFixture<ServerBadgeDialog>;
  let applied: BadgeValue[];

  beforeEach(async () => {
    TestBed.configureTestingModule({
      providers: [{ provide: IconCatalogue, useValue: { names: signal(null), load: vi.fn(() => Promise.resolve()) } }],
    });
    fixture = TestBed.createComponent(ServerBadgeDialog);
    fixture.componentRef.setInput('name', ' prod-web ');
    fixture.componentRef.setInput('logo', LOGO);
    applied = [];
    fixture.componentInstance.applied.subscribe((badge) => applied.push(badge));
    await fixture.whenStable();
  });

  afterEach(() => fixture.destroy());

  const element = () => fixture.nativeElement as HTMLElement;
  const byTestId = (id: string) => element().querySelector<HTMLElement>(`[data-testid="${id}"]`);
  const press = async (id: string) => {
    (byTestId(id)!.querySelector('button') ?? byTestId(id)!).click();
    await fixture.whenStable();
  };
  const pickIcon = async (name: string) => {
    element().querySelector<HTMLElement>(`[data-testid="badge-icon"][data-icon-name="${name}"]`)!.click();
    await fixture.whenStable();
  };
  const badgeShows = () => {
    const badge = element().querySelector('app-server-badge')!;
    if (badge.querySelector('img')) return `logo ${badge.querySelector('img')!.getAttribute('src')}`;
    if (badge.querySelector('app-icon')) return 'icon';
    return `initial ${badge.textContent!.trim()}`;
  };

  it('previews the working badge: an icon drops the logo, the chosen icon again clears it, all is saved', async () => {
    expect(badgeShows()).toBe(`logo ${LOGO}`);
    expect(byTestId('badge-preview-text')!.textContent).toBe('Voilà ce qui s’affichera dans la liste.');
    expect(byTestId('badge-import')!.textContent!.trim()).toBe('Changer d’image…');
    // No file was chosen in this dialog: nothing to crop again.
    expect(byTestId('badge-recrop')).toBeNull();
    expect(
      [...element().querySelectorAll('[data-testid="badge-icon"]')].map((icon) => icon.getAttribute('data-icon-name')),
    ).toHaveLength(12);

    await pickIcon('database');
    expect(badgeShows()).toBe('icon');
    expect(byTestId('badge-remove-logo')).toBeNull();
    expect(byTestId('badge-import')!.textContent!.trim()).toBe('Importer une image…');
    await pickIcon('database');
    expect(badgeShows()).toBe('initial P');
    expect(byTestId('badge-preview-text')!.textContent).toBe('Sans badge, c’est l’initiale du nom qui tient la place.');
    expect(byTestId('badge-clear')).toBeNull();

    await pickIcon('rocket');
    await press('badge-save');
    expect(applied).toEqual([{ icon: 'rocket', logo: null }]);
  });

  it('clears both with "Tout retirer" and removes the logo alone', async () => {
    await press('badge-remove-logo');
    expect(badgeShows()).toBe('initial P');
    fixture.componentRef.setInput('logo', 'data:image/webp;base64,BBBB');
    fixture.componentRef.setInput('icon', 'lock');
    await fixture.whenStable();
    await press('badge-clear');
    await press('badge-save');
    expect(applied).toEqual([{ icon: null, logo: null }]);
  });

  it('opens the crop on a chosen file and shows a refusal in its own words, in the language in use', async () => {
    await TestBed.inject(I18nService).use('en');
    await fixture.whenStable();
    const picker = byTestId('badge-file') as HTMLInputElement;
    Object.defineProperty(picker, 'files', { value: [new File(['hello'], 'notes.txt', { type: 'text/plain' })] });
    picker.dispatchEvent(new Event('change'));
    await fixture.whenStable();
    expect(byTestId('logo-crop')).not.toBeNull();
    expect(byTestId('logo-crop-error')!.textContent).toBe('This file is not an image.');
    expect(byTestId('logo-crop-apply')!.querySelector('button')!.disabled).toBe(true);
    expect(element().querySelector('[data-testid="logo-crop"] h2')!.textContent).toBe('Frame the logo');
  });
});

import { describe, expect, it, vi } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { DICTIONARIES } from './dictionaries';
import { coreFr } from './fr';
import { I18nService } from './i18n.service';
import { SettingsStore } from '../settings/settings-store';
import { installFakeHost } from '../../../testing/fake-host';

describe('I18nService without its English dictionary', () => {
  it('stays in French and does not store English', async () => {
    installFakeHost();
    // The English chunk cannot be loaded.
    const english = () => Promise.reject(new Error('chunk missing'));
    TestBed.configureTestingModule({ providers: [{ provide: DICTIONARIES, useValue: { french: coreFr, english } }] });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const i18n = TestBed.inject(I18nService);
    await i18n.use('en');
    expect(TestBed.inject(SettingsStore).lang()).toBe('fr');
    expect(i18n.t('common.buttons.cancel')).toBe('Annuler');
  });
});

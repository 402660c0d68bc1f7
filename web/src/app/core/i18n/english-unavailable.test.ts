import { describe, expect, it, vi } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { I18nService } from './i18n.service';
import { SettingsStore } from '../settings/settings-store';
import { installFakeHost } from '../../../testing/fake-host';

// The English chunk cannot be loaded in this file.
vi.mock('./en', () => {
  throw new Error('chunk missing');
});

describe('I18nService without its English dictionary', () => {
  it('stays in French and does not store English', async () => {
    installFakeHost();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const i18n = TestBed.inject(I18nService);
    await i18n.use('en');
    expect(TestBed.inject(SettingsStore).lang()).toBe('fr');
    expect(i18n.t('common.buttons.cancel')).toBe('Annuler');
  });
});

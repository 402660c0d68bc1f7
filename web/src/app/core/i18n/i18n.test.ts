import { describe, expect, it } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { coreEn } from './en';
import { coreFr } from './fr';
import { formatLang, formatSize } from './formats';
import { I18nService } from './i18n.service';
import { SettingsStore } from '../settings/settings-store';
import { SETTINGS_KEY } from '../settings/settings-record';
import { installFakeHost } from '../../../testing/fake-host';

describe('I18nService', () => {
  function start(lang?: 'en') {
    installFakeHost();
    if (lang) localStorage.setItem(SETTINGS_KEY, JSON.stringify({ lang }));
    return TestBed.inject(I18nService);
  }

  it.each<[string, string, Record<string, unknown> | undefined, string]>([
    ['a section', 'settingsPanel', undefined, 'settingsPanel'],
    ['a key that is not there', 'settingsPanel.nothing', undefined, 'settingsPanel.nothing'],
    ['a text with its param', 'settingsPanel.updates.available', { version: '1.5.0' }, 'Version 1.5.0 disponible :'],
    ['a text without params', 'settingsPanel.updates.available', undefined, 'Version {version} disponible :'],
    ['an unrelated param', 'settingsPanel.updates.available', { count: 2 }, 'Version {version} disponible :'],
    ['zero as a param', 'changelog.group.new', { count: 0 }, '0 nouveauté'],
    ['an empty text as a param', 'app.updateReady', { version: '' }, 'Velmar  est prête'],
    ['the plural form', 'changelog.group.newMany', { count: 3 }, '3 nouveautés'],
  ])('t: %s', (_case, key, params, text) => {
    expect(start().t(key, params)).toBe(text);
  });

  it('takes a lazy area’s French section when it arrives, once, while English comes whole', async () => {
    const i18n = start();
    expect(i18n.t('tornel.watch.skipped')).toBe('tornel.watch.skipped');
    i18n.addFrench('tornel', { watch: { skipped: 'sauté' } });
    i18n.addFrench('tornel', { watch: { skipped: 'autre' } });
    expect(i18n.t('tornel.watch.skipped')).toBe('sauté');
    expect(i18n.t('app.updateReady', { version: '2' })).toBe('Velmar 2 est prête');
    await i18n.use('en');
    expect(i18n.shownLang()).toBe('en');
    expect(i18n.t('tornel.watch.skipped')).toBe('automatic · skipped (already running)');
  });

  it('gives the bare text through lookup, or nothing', () => {
    const i18n = start();
    expect(i18n.lookup('app.updateReady')).toBe('Velmar {version} est prête');
    expect(i18n.lookup('app')).toBeUndefined();
  });

  it('decodes coded errors through the dictionary in both languages', async () => {
    const i18n = start();
    const coded = 'VELMAR_ERR:mkdir\u001fPermission denied';
    expect(i18n.errorText(coded)).toBe('Création impossible : Permission denied');
    expect(i18n.errorText('VELMAR_ERR:auth_both')).toBe('Authentification refusée (clé et mot de passe)');
    expect(i18n.errorText('VELMAR_ERR:write\u001fdisque plein')).toBe('disque plein');
    expect(i18n.errorText('VELMAR_ERR:write')).toBe('VELMAR_ERR:write');
    await i18n.use('en');
    expect(i18n.errorText(coded)).toBe('Could not create: Permission denied');
    expect(i18n.errorText('VELMAR_ERR:report_rate')).toBe('Too many reports at once: try again in a few minutes.');
  });

  it('has a label for every back-end error code, in both languages', async () => {
    const i18n = start();
    const shown = () => Object.keys(coreFr.errors).map((code) => i18n.errorText(`VELMAR_ERR:${code}\u001fdétail`));
    expect(shown()).toEqual(Object.values(coreFr.errors).map((label) => `${label} : détail`));
    await i18n.use('en');
    expect(shown()).toEqual(Object.values(coreEn.errors).map((label) => `${label}: détail`));
  });

  it('loads English before switching, and keeps it when going back to French', async () => {
    const i18n = start();
    const use = i18n.use('en');
    expect(i18n.t('settingsPanel.title')).toBe('Réglages');
    expect(TestBed.inject(SettingsStore).lang()).toBe('fr');
    await use;
    expect(TestBed.inject(SettingsStore).lang()).toBe('en');
    expect(i18n.t('settingsPanel.title')).toBe('Settings');

    await i18n.use('fr');
    expect(i18n.t('settingsPanel.title')).toBe('Réglages');
    // The dictionary is already here: the switch back is immediate.
    void i18n.use('en');
    await Promise.resolve();
    await Promise.resolve();
    expect(i18n.t('settingsPanel.title')).toBe('Settings');
  });

  it('starts in French when English is stored, then switches once the file has arrived', async () => {
    const i18n = start('en');
    TestBed.tick();
    expect(i18n.lang()).toBe('en');
    expect(i18n.shownLang()).toBe('fr');
    expect(i18n.t('common.buttons.cancel')).toBe('Annuler');
    await expect.poll(() => i18n.t('common.buttons.cancel')).toBe('Cancel');
    TestBed.tick();
    expect(document.documentElement.lang).toBe('en');
    expect(formatSize(1536)).toBe('1.5 KB');
    formatLang.set('fr');
  });

  it('follows a language switch made by another window', async () => {
    const i18n = start();
    localStorage.setItem(SETTINGS_KEY, JSON.stringify({ lang: 'en' }));
    TestBed.inject(SettingsStore).reloadFromStorage();
    TestBed.tick();
    expect(i18n.t('common.buttons.close')).toBe('Fermer');
    await expect.poll(() => i18n.t('common.buttons.close')).toBe('Close');
  });
});

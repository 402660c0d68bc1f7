import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { I18nService } from '../i18n/i18n.service';
import { ShortcutRegistry } from './shortcut-registry';
import { ShortcutsSheet } from './shortcuts-sheet';

describe('app-shortcuts-sheet', () => {
  it('lists every entry whatever its condition, with its first chord as key caps, and closes on Escape', async () => {
    const fixture = TestBed.createComponent(ShortcutsSheet);
    const registry = TestBed.inject(ShortcutRegistry);
    registry.register([
      {
        keys: 'mod+shift+n',
        label: () => 'Nouveau dossier',
        group: 'explorer.shortcutGroups.files',
        run: () => {},
        when: () => false,
      },
      { keys: 'mod+,', label: () => 'Réglages', group: 'shortcuts.groups.application', run: () => {} },
    ]);
    registry.openList();
    await fixture.whenStable();
    const host = fixture.nativeElement as HTMLElement;
    expect(host.querySelector('[aria-modal="true"]')?.getAttribute('aria-label')).toBe('Raccourcis clavier');
    expect(host.textContent).toContain('Tout ce que Velmar écoute au clavier');
    expect([...host.querySelectorAll('h3')].map((heading) => heading.textContent)).toEqual(['Fichiers', 'Application']);
    expect([...host.querySelectorAll('.entry')[0].querySelectorAll('kbd')].map((cap) => cap.textContent)).toEqual([
      'Ctrl',
      '⇧',
      'N',
    ]);

    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    expect(registry.listOpen()).toBe(false);
  });

  it('shows the labels in the language chosen after they were registered', async () => {
    const fixture = TestBed.createComponent(ShortcutsSheet);
    const registry = TestBed.inject(ShortcutRegistry);
    const i18n = TestBed.inject(I18nService);
    registry.register([
      {
        keys: 'mod+,',
        label: () => i18n.t('shortcuts.settings'),
        group: 'shortcuts.groups.application',
        run: () => {},
      },
    ]);
    registry.openList();
    await fixture.whenStable();
    const host = fixture.nativeElement as HTMLElement;
    expect(host.querySelector('.entry .label')?.textContent).toBe('Réglages');

    await i18n.use('en');
    await fixture.whenStable();
    expect(host.querySelector('.entry .label')?.textContent).toBe('Settings');
    expect(host.querySelector('h3')?.textContent).toBe('Application');
  });

  it('says when nothing is registered', async () => {
    const fixture = TestBed.createComponent(ShortcutsSheet);
    TestBed.inject(ShortcutRegistry).openList();
    await fixture.whenStable();
    expect((fixture.nativeElement as HTMLElement).textContent).toContain('Aucun raccourci dans ce contexte.');
  });
});

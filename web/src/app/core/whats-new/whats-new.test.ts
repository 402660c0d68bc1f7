import { describe, expect, it } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { Component } from '@angular/core';
import { installFakeHost } from '../../../testing/fake-host';
import { waitForState } from '../../../testing/wait-for-state';
import { AppVersion } from '../app-version';
import { I18nService } from '../i18n/i18n.service';
import { ReleaseCover } from './release-cover';
import { RELEASE_NOTES, type ReleaseEntry } from './release-notes';
import { RELEASE_NOTES_EN } from './release-notes.en';
import { WhatsNew } from './whats-new';
import {
  SEEN_VERSION_KEY,
  WhatsNewService,
  compareVersions,
  groupNotes,
  mergeOverlay,
  versionBadge,
} from './whats-new.service';

const ENTRY: ReleaseEntry = {
  version: '2.0.0',
  date: '2027-01-02',
  title: 'Titre',
  before: 'Avant',
  next: 'Après',
  notes: [
    { kind: 'new', text: 'un', how: 'essaie un' },
    { kind: 'fixed', text: 'deux', how: 'essaie deux' },
    { kind: 'new', text: 'trois' },
  ],
};

describe('release notes', () => {
  it('merges the English words by position, keeping French where the overlay says nothing', () => {
    const [merged, untouched] = mergeOverlay([ENTRY, { ...ENTRY, version: '1.0.0' }], {
      '2.0.0': { title: 'Title', next: 'Then', notes: [{ text: 'one', how: 'try one' }, { text: 'two' }] },
    });
    expect(merged).toEqual({
      ...ENTRY,
      title: 'Title',
      before: 'Avant',
      next: 'Then',
      notes: [
        { kind: 'new', text: 'one', how: 'try one' },
        { kind: 'fixed', text: 'two', how: 'essaie deux' },
        { kind: 'new', text: 'trois' },
      ],
    });
    expect(untouched).toEqual({ ...ENTRY, version: '1.0.0' });
  });

  it('ships an overlay note for every French one, and no overlay for a version it does not know', () => {
    for (const entry of RELEASE_NOTES) {
      expect(RELEASE_NOTES_EN[entry.version]?.notes.length, entry.version).toBe(entry.notes.length);
    }
    expect(Object.keys(RELEASE_NOTES_EN).sort()).toEqual(RELEASE_NOTES.map((entry) => entry.version).sort());
  });

  it.each<[string, string, number]>([
    ['1.4.0', '1.4.0', 0],
    ['1.4', '1.4.0', 0],
    ['1.10.0', '1.9.9', 1],
    ['1.3.9', '1.4.0', -1],
    ['2', '1.99.99', 1],
  ])('compares %s with %s', (a, b, sign) => {
    expect(compareVersions(a, b)).toBe(sign);
  });

  it.each<[string, string | null, string | null]>([
    ['1.4.0', null, null],
    ['1.4.0', '1.4.0', 'installed'],
    ['1.5.0', '1.4.0', 'afterUpdate'],
    ['1.3.0', '1.4.0', null],
  ])('badges %s when %s is highlighted', (version, highlighted, badge) => {
    expect(versionBadge(version, highlighted)).toBe(badge);
  });

  it('groups the notes in the order new, better, fixed, leaving empty kinds out', () => {
    expect(groupNotes(ENTRY.notes).map((group) => [group.kind, group.count])).toEqual([
      ['new', 2],
      ['fixed', 1],
    ]);
  });
});

describe('WhatsNewService', () => {
  function start(version: string, seen: string | null) {
    installFakeHost((cmd) => (cmd === 'plugin:app|version' ? version : null), 'main');
    if (seen !== null) localStorage.setItem(SEEN_VERSION_KEY, seen);
    return TestBed.inject(WhatsNewService);
  }

  it('opens once on 1.4.0 after 1.3.0, featuring it; closing stores 1.4.0 and the next start shows nothing', () => {
    const service = start('1.4.0', '1.3.0');
    service.showIfUpdated();
    expect(service.open()).toBe(true);
    expect(service.highlighted()).toBe('1.4.0');
    service.close();
    expect(localStorage.getItem(SEEN_VERSION_KEY)).toBe('1.4.0');
    service.showIfUpdated();
    expect(service.open()).toBe(false);
  });

  it.each<[string, string, string | null, string | null]>([
    ['a version without notes is only remembered', '1.4.1', '1.4.0', '1.4.1'],
    ['a first start is only remembered', '1.4.0', null, '1.4.0'],
    ['an unknown version does nothing', '…', '1.3.0', '1.3.0'],
    ['a failed version query does nothing', '?', '1.3.0', '1.3.0'],
  ])('%s', async (_, version, seen, stored) => {
    const service = start(version, seen);
    // The version the host injected gives way to the shell's answer.
    await waitForState(() => expect(TestBed.inject(AppVersion).current()).toBe(version));
    service.showIfUpdated();
    expect(service.open()).toBe(false);
    expect(localStorage.getItem(SEEN_VERSION_KEY)).toBe(stored);
  });
});

describe('the what’s new sheet', () => {
  async function render(lang: 'fr' | 'en' = 'fr', version?: string) {
    installFakeHost(() => '1.4.0', 'main');
    if (lang === 'en') await TestBed.inject(I18nService).use('en');
    const service = TestBed.inject(WhatsNewService);
    service.show(version);
    const fixture = TestBed.createComponent(WhatsNew);
    document.body.append(fixture.nativeElement);
    const element = fixture.nativeElement as HTMLElement;
    const settle = async () => {
      await new Promise((resolve) => setTimeout(resolve));
      await fixture.whenStable();
    };
    await settle();
    const texts = (id: string) =>
      [...element.querySelectorAll(`[data-testid="${id}"]`)].map((node) => node.textContent!.trim());
    return { service, element, settle, texts, cleanup: () => element.remove() };
  }

  it('features the running version with its badge and groups, and the earlier ones below', async () => {
    const { element, texts, settle, service, cleanup } = await render();
    expect(texts('whats-new-title')).toEqual(['Mises à jour signées']);
    expect(texts('whats-new-badge')).toEqual(['installée']);
    expect(texts('whats-new-group')).toEqual(['3 nouveautés', '1 amélioration', '1 correctif']);
    expect(element.querySelectorAll('[data-testid="whats-new-earlier"]')).toHaveLength(RELEASE_NOTES.length - 1);
    expect(element.querySelectorAll('[data-testid="whats-new-dot"]')).toHaveLength(RELEASE_NOTES.length);

    const toggle = element.querySelector<HTMLButtonElement>('[data-testid="whats-new-note"] .how-toggle')!;
    expect(toggle.textContent!.trim()).toBe('Comment l’essayer');
    toggle.click();
    await settle();
    expect(texts('whats-new-how')).toEqual(['Réglages → Mises à jour → « Vérifier les mises à jour ».']);
    expect(toggle.textContent!.trim()).toBe('Masquer');

    element.querySelector<HTMLElement>('[data-testid="whats-new-done"] button')!.click();
    expect(service.open()).toBe(false);
    expect(localStorage.getItem(SEEN_VERSION_KEY)).toBe('1.4.0');
    cleanup();
  });

  it('opened on an older version, marks the newer ones "après mise à jour"', async () => {
    const { element, texts, cleanup } = await render('fr', '1.3.0');
    expect(texts('whats-new-title')).toEqual(['Tornel']);
    const newer = element.querySelector('[data-testid="whats-new-earlier"][data-version="1.4.0"] .badge');
    expect(newer!.textContent!.trim()).toBe('après mise à jour');
    expect(element.querySelector('[data-testid="whats-new-earlier"][data-version="1.2.0"] .badge')).toBeNull();
    cleanup();
  });

  it('in English shows the overlay, and the French hint where the overlay has none', async () => {
    const { element, texts, settle, cleanup } = await render('en', '1.3.0');
    await expect
      .poll(async () => (await settle(), texts('whats-new-group')))
      .toEqual(['2 new features', '1 improvement', '1 fix']);
    const palette = [...element.querySelectorAll<HTMLElement>('[data-testid="whats-new-note"]')].find((note) =>
      note.textContent!.includes('command palette'),
    )!;
    palette.querySelector<HTMLButtonElement>('.how-toggle')!.click();
    await settle();
    expect(texts('whats-new-how')).toEqual(['Ctrl+K.']);
    cleanup();
  });
});

@Component({
  imports: [ReleaseCover],
  template: `<app-release-cover version="1.0.0" title="Un" /><app-release-cover version="2.0.0" />`,
})
class TwoCovers {}

describe('release covers', () => {
  it('each use gradients of their own, and draw the title between its rules only when given', async () => {
    const fixture = TestBed.createComponent(TwoCovers);
    await fixture.whenStable();
    const covers = [...(fixture.nativeElement as HTMLElement).querySelectorAll('app-release-cover')];
    const ids = covers.flatMap((cover) => [...cover.querySelectorAll('radialGradient')].map((node) => node.id));
    expect(new Set(ids).size).toBe(4);
    for (const cover of covers) {
      const own = [...cover.querySelectorAll('radialGradient')].map((node) => `url(#${node.id})`);
      const fills = [...cover.querySelectorAll('rect[fill^="url"]')].map((node) => node.getAttribute('fill'));
      expect(fills).toEqual(own);
    }
    const [first, second] = covers;
    expect([...first!.querySelectorAll('text')].map((node) => node.textContent!.trim())).toEqual([
      'Velmar',
      'V.1.0.0',
      'UN',
    ]);
    // "Un" is 2 characters: h = 16.84, so the rules run 150 to 30 units clear of it on each side.
    const ends = [...first!.querySelectorAll('line')].flatMap((line) => [
      line.getAttribute('x1'),
      line.getAttribute('x2'),
    ]);
    [733.16, 853.16, 946.84, 1066.84].forEach((x, index) => expect(Number(ends[index])).toBeCloseTo(x, 6));
    expect(second!.querySelectorAll('line')).toHaveLength(0);
  });
});

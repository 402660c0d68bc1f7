// What the user sees of modules: the Modules panel's cards, and the settings' modules tab over the real catalogue.
import { TestBed } from '@angular/core/testing';
import { signal } from '@angular/core';
import { describe, expect, it } from 'vitest';
import type { ModuleItem } from '../core/commands';
import { DialogService } from '../core/dialogs/dialog-service';
import { SettingsPanel } from '../core/settings/settings-panel';
import { SETTINGS_MODULES_TAB } from '../core/settings/settings-modules-tab';
import { installFakeHost } from '../../testing/fake-host';
import { waitForState } from '../../testing/wait-for-state';
import { ModuleHost } from './module-host';
import { ModulePanel } from './module-panel';
import { ModuleSettings } from './module-settings';
import { readView, type PanelView } from './module-view';

const panelView = (slug: string, sections: unknown[]): PanelView => ({
  slug,
  moduleName: `Module ${slug}`,
  panelId: `${slug}:main`,
  title: `Vue ${slug}`,
  view: readView({ sections })!,
});

async function renderPanel(views: PanelView[]) {
  const shown = signal<readonly PanelView[]>(views);
  TestBed.configureTestingModule({ providers: [{ provide: ModuleHost, useValue: { panelViews: shown } }] });
  const fixture = TestBed.createComponent(ModulePanel);
  await fixture.whenStable();
  const page = fixture.nativeElement as HTMLElement;
  return { shown, fixture, page };
}

describe('the Modules panel', () => {
  it('draws gauges kept between 0 and 100 %, tables, warnings, and every text as text', async () => {
    const { page } = await renderPanel([
      panelView('m', [
        { title: '<b>Titre</b>', text: '<img src=x onerror=alert(1)>' },
        {
          stats: [
            { label: 'plein', value: '130 %', ratio: 1.3, warn: true },
            { label: 'vide', value: '-20 %', ratio: -0.2 },
            { label: 'moitié', value: '50 %', ratio: 0.504 },
            { label: 'sans', value: '—' },
          ],
        },
        { table: { headers: ['PID', 'Commande'], rows: [['1', '<script>x</script>']] } },
      ]),
    ]);
    const stats = [...page.querySelectorAll<HTMLElement>('[data-testid="module-stat"]')];
    const widths = stats.map((stat) => stat.querySelector<HTMLElement>('.fill')?.style.width ?? null);
    expect(widths).toEqual(['100%', '0%', '50%', null]);
    expect(stats.map((stat) => stat.classList.contains('warn'))).toEqual([true, false, false, false]);
    expect(page.querySelector('.section-title')!.textContent).toBe('<b>Titre</b>');
    expect(page.querySelector('.text')!.textContent).toBe('<img src=x onerror=alert(1)>');
    expect([...page.querySelectorAll('td')].map((cell) => cell.textContent)).toEqual(['1', '<script>x</script>']);
    expect(page.querySelectorAll('b, img, script').length).toBe(0);
  });

  it('shows the empty state, and keeps a folded card folded when its module renders again', async () => {
    const { shown, fixture, page } = await renderPanel([]);
    expect(page.querySelector('[data-testid="modules-empty"]')!.textContent).toContain(
      'Aucun module n’a de vue à afficher pour l’instant.',
    );
    shown.set([panelView('a', [{ text: 'un' }]), panelView('b', [{ text: 'deux' }])]);
    await fixture.whenStable();
    const head = () => page.querySelector<HTMLButtonElement>('[data-module="a"] .head')!;
    expect(head().getAttribute('aria-expanded')).toBe('true');
    expect(head().title).toBe('Replier');
    head().click();
    await fixture.whenStable();
    shown.set([panelView('b', [{ text: 'deux' }]), panelView('a', [{ text: 'encore' }])]);
    await fixture.whenStable();
    expect(head().getAttribute('aria-expanded')).toBe('false');
    expect(head().title).toBe('Déplier');
    expect(page.querySelector('[data-module="a"] .text')).toBeNull();
    expect([...page.querySelectorAll('[data-testid="module-card-title"]')].map((title) => title.textContent)).toEqual([
      'Vue b',
      'Vue a',
    ]);
    // Closing the panel and opening it again keeps the fold.
    fixture.destroy();
    const again = TestBed.createComponent(ModulePanel);
    await again.whenStable();
    const reopened = (again.nativeElement as HTMLElement).querySelector('[data-module="a"] .head')!;
    expect(reopened.getAttribute('aria-expanded')).toBe('false');
  });
});

const listed = (slug: string, extra: Partial<ModuleItem>): ModuleItem => ({
  slug,
  id: `test.${slug}`,
  name: slug === 'monitor' ? 'Moniteur' : 'Cassé',
  version: '1.0.0',
  engine: '^1',
  main: 'main.js',
  description: null,
  author: null,
  permissions: [],
  enabled: false,
  dir: `/data/modules/${slug}`,
  error: null,
  ...extra,
});

describe('the settings modules tab', () => {
  it('lists modules with their permissions or error, switches them on, and deletes only on the typed name', async () => {
    let items = [
      listed('broken', { error: 'Manifeste invalide : « name » manquant at line 1 column 2' }),
      listed('monitor', { permissions: ['system:read', 'ui:panel'], description: 'Disque et mémoire' }),
    ];
    const fake = installFakeHost((cmd, args) => {
      if (cmd === 'modules_list') return items;
      if (cmd === 'module_delete') items = items.filter((item) => item.slug !== args['slug']);
      return null;
    }, 'main');
    TestBed.configureTestingModule({
      providers: [{ provide: SETTINGS_MODULES_TAB, useValue: () => Promise.resolve(ModuleSettings) }],
    });
    const fixture = TestBed.createComponent(SettingsPanel);
    const page = fixture.nativeElement as HTMLElement;
    await fixture.whenStable();
    page.querySelector<HTMLButtonElement>('[data-tab="modules"]')!.click();
    const row = (slug: string) => page.querySelector<HTMLElement>(`[data-module="${slug}"]`);
    await waitForState(async () => {
      await fixture.whenStable();
      expect(row('monitor')).not.toBeNull();
    });
    expect(row('monitor')!.querySelector('[data-testid="module-permissions"]')!.textContent!.trim()).toBe(
      'Permissions : system:read, ui:panel',
    );
    expect(row('broken')!.querySelector('[data-testid="module-error"]')!.textContent).toContain('Manifeste invalide');

    row('monitor')!.querySelector<HTMLButtonElement>('[role="switch"]')!.click();
    await waitForState(() =>
      expect(fake.callsTo('module_set_enabled').map((call) => call.args)).toEqual([{ slug: 'monitor', enabled: true }]),
    );

    const dialogs = TestBed.inject(DialogService);
    for (const typed of ['moniteur', ' Moniteur ']) {
      row('monitor')!.querySelector<HTMLButtonElement>('[data-testid="module-delete"]')!.click();
      await waitForState(() => expect(dialogs.state()?.kind).toBe('prompt'));
      expect(dialogs.state()).toMatchObject({ placeholder: 'Moniteur', danger: true });
      dialogs.settle(typed);
      await fixture.whenStable();
    }
    await waitForState(async () => {
      await fixture.whenStable();
      expect(row('monitor')).toBeNull();
    });
    expect(fake.callsTo('module_delete').map((call) => call.args)).toEqual([{ slug: 'monitor' }]);
  });
});

import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it } from 'vitest';
import { DialogService } from '../../core/dialogs/dialog-service';
import { AppearanceService } from '../appearance-service';
import { CustomThemeService } from '../custom-theme-service';
import { DesignService, provideDesignMode } from '../design-service';
import { ThemeService } from '../theme-service';
import { ThemeShareService } from '../theme-share';
import { installFakeHost } from '../../../testing/fake-host';
import { foldText } from '../../core/context-menu/menu-item';
import { DesignPanel } from './design-panel';

afterEach(() => document.documentElement.removeAttribute('style'));

async function drawn() {
  TestBed.configureTestingModule({ providers: [provideDesignMode()] });
  const design = TestBed.inject(DesignService);
  design.start();
  const fixture = TestBed.createComponent(DesignPanel);
  await fixture.whenStable();
  const host = fixture.nativeElement as HTMLElement;
  const redraw = async () => {
    fixture.changeDetectorRef.markForCheck();
    await fixture.whenStable();
  };
  const search = async (text: string) => {
    const field = host.querySelector<HTMLInputElement>('[data-design="search"]')!;
    field.value = text;
    field.dispatchEvent(new Event('input'));
    await redraw();
  };
  const sections = () => [...host.querySelectorAll<HTMLElement>('[data-section]')].map((s) => s.dataset['section']);
  const escape = async () => {
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    await redraw();
  };
  return { design, host, redraw, search, sections, escape };
}

describe('the design panel', () => {
  it.each([
    ['contraste', ['colors']],
    ['CONTRASTE', ['colors']],
    ['degrade', ['fond']],
    ['curseur', ['terminal']],
    ['zzz', []],
  ])('searching %j shows %j open', async (query, expected) => {
    const { host, search, sections } = await drawn();
    await search(query);
    expect(sections()).toEqual(expected);
    expect(host.querySelector('.templates')).toBeNull();
    if (expected.length === 0) expect(host.textContent).toContain('Aucun réglage ne correspond.');
    else expect(host.querySelectorAll('.section-body')).toHaveLength(expected.length);
  });

  it('folds accents and case for the search', () => {
    expect(foldText('Dégradé ÉTÉ')).toBe('degrade ete');
  });

  it('steps back with Escape: the search first, then the question, which keeps editing', async () => {
    const { design, host, search, escape, redraw } = await drawn();
    TestBed.inject(ThemeService).selectAccent('jade');
    await search('fond');
    await escape();
    expect(host.querySelector<HTMLInputElement>('[data-design="search"]')!.value).toBe('');
    expect(design.asking()).toBe(false);

    await escape();
    expect(design.asking()).toBe(true);
    expect(host.querySelector('[role="alertdialog"]')?.textContent).toContain('Enregistrer ce thème ?');
    await escape();
    expect([design.open(), design.asking()]).toEqual([true, false]);

    await escape();
    host.querySelector<HTMLButtonElement>('[data-design="discard"]')!.click();
    await redraw();
    expect([design.open(), TestBed.inject(ThemeService).accent()]).toEqual([false, 'velmar']);
  });

  it('offers the visible accents as tiles wearing their own mark on its plate', async () => {
    const { design, host, redraw } = await drawn();
    design.toggleSection('colors');
    await redraw();
    const tiles = () => [...host.querySelectorAll<HTMLButtonElement>('app-accent-tiles [role="radio"]')];
    expect(tiles().map((tile) => tile.dataset['value'])).toEqual(['velmar', 'unloved', 'jade']);
    expect(tiles()[2].querySelector('img.plate')!.getAttribute('src')).toBe('/assets/webp/logos/jade-bg.webp');

    tiles()[2].click();
    await redraw();
    expect(TestBed.inject(ThemeService).accent()).toBe('jade');
    expect(tiles()[2].getAttribute('aria-checked')).toBe('true');
    tiles()[2].dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }));
    await redraw();
    expect(TestBed.inject(ThemeService).accent()).toBe('velmar');
  });

  it('cancels at once without changes, and asks first with some', async () => {
    const { design, host, redraw } = await drawn();
    host.querySelector<HTMLButtonElement>('[data-design="cancel"]')!.click();
    expect(design.open()).toBe(false);

    design.start();
    TestBed.inject(AppearanceService).update({ radius: 'rond' });
    await redraw();
    expect(host.querySelector('[data-design="state"]')!.textContent).toBe('Non enregistré');
    host.querySelector<HTMLButtonElement>('[data-design="cancel"]')!.click();
    const dialogs = TestBed.inject(DialogService);
    expect(dialogs.state()).toMatchObject({ title: 'Es-tu sûr ?', confirmLabel: 'Abandonner', danger: true });
    dialogs.settle(true);
    await expect.poll(() => design.open()).toBe(false);
    expect(TestBed.inject(AppearanceService).radius()).toBe('doux');
  });

  it('moves the slider to a free radius, and applies a ready-made look from its card', async () => {
    const { design, host, redraw } = await drawn();
    design.toggleSection('shapes');
    await redraw();
    const range = host.querySelector<HTMLInputElement>('[data-section="shapes"] input[type="range"]')!;
    expect(range.value).toBe('16');
    range.value = '5';
    range.dispatchEvent(new Event('input'));
    await redraw();
    const appearance = TestBed.inject(AppearanceService);
    expect([appearance.radius(), appearance.radiusPx()]).toEqual(['libre', 5]);
    expect(host.querySelector('[data-section="shapes"] .summary')!.textContent).toContain('5 px');

    host.querySelector<HTMLButtonElement>('[data-template="readable"]')!.click();
    await redraw();
    expect(TestBed.inject(ThemeService).preference()).toBe('contrast');
    expect(host.querySelector('[data-template="readable"]')!.classList).toContain('active');
  });
});

describe("the panel's workshop", () => {
  it('shows only once found, starts from the theme in effect, and takes a colour picked for a token', async () => {
    const { design, host, redraw, sections, escape } = await drawn();
    expect(sections()).not.toContain('atelier');
    const custom = TestBed.inject(CustomThemeService);
    custom.unlock();
    await redraw();
    expect(sections()).toContain('atelier');

    design.toggleSection('atelier');
    await redraw();
    host.querySelector<HTMLButtonElement>('[data-design="atelier-begin"]')!.click();
    await redraw();
    expect(host.querySelectorAll('[data-token]')).toHaveLength(15);
    host.querySelector<HTMLButtonElement>('[data-token="accent"] [data-color="swatch"]')!.click();
    await redraw();
    const accent = host.querySelector<HTMLInputElement>('[data-token="accent"] [data-field="hex"]')!;
    accent.value = '#12AB34';
    accent.dispatchEvent(new Event('change'));
    await redraw();
    expect(custom.custom()?.tokens.accent).toBe('#12ab34');
    expect(host.querySelector('[data-token="accent"] code')!.textContent).toBe('#12ab34');
    expect(design.dirty()).toBe(true);
    // Text tokens weigh their contrast against the panels.
    host.querySelector<HTMLButtonElement>('[data-token="text"] [data-color="swatch"]')!.click();
    await redraw();
    expect(host.querySelector('[data-token="text"] [data-color="contrast"]')!.textContent).toMatch(
      /^Contraste \d+,\d:1/,
    );
    // Escape closes the colour popover first, then asks.
    await escape();
    expect(host.querySelector('[data-color="popover"]')).toBeNull();
    expect([design.open(), design.asking()]).toEqual([true, false]);
    await escape();
    expect(design.asking()).toBe(true);
    await escape();

    host.querySelector<HTMLButtonElement>('[data-design="atelier-reset"]')!.click();
    await redraw();
    expect(custom.custom()).toBeNull();
  });

  it('exports under the typed name, the button held while the export runs, and imports from its button', async () => {
    let finish: (path: string) => void = () => {};
    const host = installFakeHost((cmd) => {
      if (cmd === 'local_export_config') return new Promise<string>((resolve) => (finish = resolve));
      return null;
    });
    const { design, host: panel, redraw } = await drawn();
    TestBed.inject(CustomThemeService).unlock();
    design.toggleSection('atelier');
    await redraw();
    expect(panel.querySelector('[data-section="atelier"]')!.textContent).toContain('Partager');

    const name = panel.querySelector<HTMLInputElement>('[data-design="theme-name"]')!;
    name.value = 'Nuit bleue';
    name.dispatchEvent(new Event('input'));
    const exportButton = panel.querySelector<HTMLButtonElement>('[data-design="theme-export"]')!;
    exportButton.click();
    await redraw();
    expect(exportButton.disabled).toBe(true);
    await expect.poll(() => host.callsTo('local_export_config').length).toBe(1);
    expect(host.callsTo('local_export_config')[0].args).toMatchObject({ fileName: 'velmar-theme-nuit-bleue.json' });
    finish('/home/u/Downloads/velmar-theme-nuit-bleue.json');
    await expect.poll(() => TestBed.inject(ThemeShareService).status().kind).toBe('done');
    await redraw();
    expect(exportButton.disabled).toBe(false);

    panel.querySelector<HTMLButtonElement>('[data-design="theme-import"]')!.click();
    await expect.poll(() => host.callsTo('plugin:dialog|open').length).toBe(1);
  });
});

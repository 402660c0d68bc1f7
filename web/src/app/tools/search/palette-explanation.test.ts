import { Injector } from '@angular/core';
import { type ComponentFixture, TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { I18nService } from '../../core/i18n/i18n.service';
import { TAB_SESSION_ID } from '../../core/session-scope';
import { RemoteSession, SETTLE_DELAY_MS } from '../../sessions/remote-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { CommandPalette } from '../../workbench/palette/command-palette';
import { PaletteService } from '../../workbench/palette/palette-service';
import {
  PALETTE_PATTERN_EXPLAINER,
  type PaletteExplainerLoader,
} from '../../workbench/palette/palette-pattern-explainer';
import { installFakeHost } from '../../../testing/fake-host';
import { waitForState } from '../../../testing/wait-for-state';
import { providePalettePatternExplainer } from './palette-pattern-names';

interface Drawn {
  palette: PaletteService;
  fixture: ComponentFixture<CommandPalette>;
  element: HTMLElement;
}

/** The palette drawn and open over a settled tab, with the explainer the app root provides unless one is given. */
async function openPalette(loader?: PaletteExplainerLoader): Promise<Drawn> {
  installFakeHost((cmd) => (cmd === 'sftp_connect' ? 'u@h:22#1' : cmd === 'sftp_list_dir' ? [] : null));
  const explainer = loader
    ? { provide: PALETTE_PATTERN_EXPLAINER, useValue: loader }
    : providePalettePatternExplainer();
  TestBed.configureTestingModule({
    providers: [RemoteSession, { provide: TAB_SESSION_ID, useValue: 's1' }, explainer],
  });
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  const remote = TestBed.inject(RemoteSession);
  await remote.connect({ host: 'h', port: 22, user: 'u', authMethod: 'password', password: 'pw' });
  vi.advanceTimersByTime(SETTLE_DELAY_MS);
  vi.useRealTimers();
  TestBed.inject(TabSessions).ensure().attach(remote, TestBed.inject(Injector));
  const fixture = TestBed.createComponent(CommandPalette);
  const palette = TestBed.inject(PaletteService);
  palette.toggle();
  await fixture.whenStable();
  return { palette, fixture, element: fixture.nativeElement as HTMLElement };
}

async function type(drawn: Drawn, text: string): Promise<void> {
  const field = drawn.element.querySelector<HTMLInputElement>('[data-testid="palette-field"]')!;
  field.value = text;
  field.dispatchEvent(new Event('input'));
  await drawn.fixture.whenStable();
}

async function regexOn(drawn: Drawn): Promise<void> {
  drawn.palette.addFilter({ kind: 'option', key: 'regex', label: 'regex' });
  await drawn.fixture.whenStable();
}

const part = (drawn: Drawn, name: string) =>
  drawn.element.querySelector(`[data-testid="palette-explain${name}"]`)?.textContent?.replace(/\s+/g, ' ').trim();
/** How many characters in the caret's mark stands. */
const caret = (drawn: Drawn) =>
  drawn.element.querySelector<HTMLElement>('[data-testid="palette-explain-caret"]')?.style.marginLeft;
const legend = (drawn: Drawn) =>
  [...drawn.element.querySelectorAll('[data-testid="palette-explain-legend"] div')].map((entry) => [
    entry.querySelector('dt')?.textContent?.trim(),
    entry.querySelector('dd')?.textContent?.trim(),
  ]);
const shown = (drawn: Drawn) => drawn.element.querySelector('[data-testid="palette-explain"]') !== null;

afterEach(() => sessionStorage.clear());

describe("the palette's pattern explanation", () => {
  it('reads the pattern in words above the palette once the regex filter is on, and only then', async () => {
    const drawn = await openPalette();
    await type(drawn, '^log.*\\.txt$');
    expect(shown(drawn)).toBe(false);
    await regexOn(drawn);
    await waitForState(() => expect(shown(drawn)).toBe(true));
    const explained = drawn.element.querySelector('[data-testid="palette-explain"]')!;
    expect(explained.nextElementSibling?.getAttribute('data-testid')).toBe('command-palette');
    expect(explained.closest('[role="dialog"]')).not.toBeNull();
    expect(part(drawn, '')?.startsWith('Ce que le motif cherche')).toBe(true);
    expect(part(drawn, '-plain')).toBe(
      "exactement « log », puis n'importe quel caractère, zéro fois ou plus, puis « .txt »",
    );
    expect(part(drawn, '-samples')).toBe('correspond à log.txt, logx.txt');
    expect(legend(drawn)).toEqual([
      ['^ $', 'tout le nom'],
      ['.', "n'importe quel caractère"],
      ['*', 'zéro fois ou plus'],
      ['\\.', 'le caractère .'],
    ]);
    // An empty query has nothing to explain; removing the filter takes the explanation away.
    await type(drawn, '   ');
    expect(shown(drawn)).toBe(false);
    await type(drawn, 'a+');
    expect(part(drawn, '-plain')).toBe('un nom qui contient « a », une fois ou plus');
    drawn.palette.removeFilter('regex');
    await drawn.fixture.whenStable();
    expect(shown(drawn)).toBe(false);
  });

  it.each([
    ['(a', "La parenthèse ouverte en position 1 n'est jamais refermée.", '0ch'],
    ['  a)', "La parenthèse fermée en position 2 n'a jamais été ouverte.", '1ch'],
    ['ab[cd', "Le crochet ouvert en position 3 n'est jamais refermé.", '2ch'],
    ['a{2,1}', null, undefined],
  ])('points at the first error of %j with a caret under the trimmed pattern', async (typed, message, mark) => {
    const drawn = await openPalette();
    await regexOn(drawn);
    await type(drawn, typed);
    await waitForState(() => expect(shown(drawn)).toBe(true));
    expect(part(drawn, '')?.startsWith('Motif invalide')).toBe(true);
    expect(part(drawn, '-pattern')).toBe(typed.trim());
    expect(caret(drawn)).toBe(mark);
    // The engine's own words when the scan finds nothing: no caret, since it does not say where.
    if (message !== null) expect(part(drawn, '-message')).toBe(message);
    else expect(part(drawn, '-message')).not.toBe('');
    expect(part(drawn, '-plain')).toBeUndefined();
  });

  it('speaks the language in use', async () => {
    const drawn = await openPalette();
    await TestBed.inject(I18nService).use('en');
    await regexOn(drawn);
    await type(drawn, 'cat|dog');
    await waitForState(() => expect(shown(drawn)).toBe(true));
    expect(part(drawn, '')?.startsWith('What the pattern looks for')).toBe(true);
    expect(part(drawn, '-samples')).toBe('matches cat, dog');
  });

  it('loads the explainer once, on first use, and asks again after a failed load', async () => {
    let asked = 0;
    let fail = true;
    const drawn = await openPalette(async () => {
      asked++;
      if (fail) throw new Error('chunk missing');
      return (pattern) => ({ plain: `about ${pattern}`, samples: [], legend: [], error: null });
    });
    await type(drawn, 'x');
    expect(asked).toBe(0);
    await regexOn(drawn);
    await waitForState(() => expect(asked).toBe(1));
    expect(shown(drawn)).toBe(false);
    fail = false;
    drawn.palette.removeFilter('regex');
    await regexOn(drawn);
    await waitForState(() => expect(part(drawn, '-plain')).toBe('about x'));
    drawn.palette.removeFilter('regex');
    drawn.palette.close();
    await drawn.fixture.whenStable();
    drawn.palette.toggle();
    await regexOn(drawn);
    expect(part(drawn, '-plain')).toBe('about x');
    expect(asked).toBe(2);
  });
});

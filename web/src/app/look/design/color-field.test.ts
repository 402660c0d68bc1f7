import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it, vi } from 'vitest';
import { ColorField, popoverPlace } from './color-field';
import { RECENT_COLORS_KEY, RecentColors } from './recent-colors';

@Component({
  imports: [ColorField],
  template: `
    <app-color-field ariaLabel="Couleur" [(value)]="colour" [contrastWith]="against()" />
    <p class="elsewhere">ailleurs</p>
  `,
})
class Host {
  readonly colour = signal('#ff0004');
  readonly against = signal<string | null>(null);
}

async function drawn(colour = '#ff0004', against: string | null = null) {
  const fixture = TestBed.createComponent(Host);
  fixture.componentInstance.colour.set(colour);
  fixture.componentInstance.against.set(against);
  await fixture.whenStable();
  const host = fixture.nativeElement as HTMLElement;
  const redraw = async () => {
    fixture.changeDetectorRef.markForCheck();
    await fixture.whenStable();
  };
  const find = <T extends HTMLElement>(selector: string) => host.querySelector<T>(selector);
  const open = async () => {
    find<HTMLButtonElement>('[data-color="swatch"]')!.click();
    await redraw();
  };
  const type = async (field: string, text: string) => {
    const input = find<HTMLInputElement>(`[data-field="${field}"]`)!;
    input.value = text;
    input.dispatchEvent(new Event('change'));
    await redraw();
    return input;
  };
  const key = async (selector: string, key: string, shiftKey = false) => {
    const event = new KeyboardEvent('keydown', { key, shiftKey, bubbles: true, cancelable: true });
    find(selector)!.dispatchEvent(event);
    await redraw();
    return event;
  };
  const value = () => fixture.componentInstance.colour();
  const popover = () => find('[data-color="popover"]');
  return { fixture, host, redraw, find, open, type, key, value, popover };
}

describe('the colour field', () => {
  it.each([
    ['room below', { left: 100, top: 100, bottom: 124 }, { left: 100, top: 130 }],
    ['no room below', { left: 100, top: 600, bottom: 624 }, { left: 100, top: 214 }],
    ['no room either way', { left: 100, top: 200, bottom: 224 }, { left: 100, top: 230 }],
    ['too far right', { left: 900, top: 100, bottom: 124 }, { left: 1024 - 248 - 8, top: 130 }],
    ['too far left', { left: 2, top: 100, bottom: 124 }, { left: 8, top: 130 }],
  ])('places its popover with %s', (_, swatch, expected) => {
    const height = swatch.top === 200 ? 500 : 768;
    expect(popoverPlace(swatch, { width: 1024, height })).toEqual(expected);
  });

  it.each([
    ['#abc', '#aabbcc'],
    ['12ab34', '#12ab34'],
    ['#12AB34', '#12ab34'],
    ['zz', '#ff0004'],
    ['#12345', '#ff0004'],
  ])('takes the typed hex %j as %s, and shows the colour in effect', async (text, expected) => {
    const { open, type, value } = await drawn();
    await open();
    const field = await type('hex', text);
    expect(value()).toBe(expected);
    expect(field.value).toBe(expected);
  });

  it.each([
    ['rgb', 'r', '300', '#ff0004'],
    ['rgb', 'g', '127.6', '#ff8004'],
    ['rgb', 'b', '-3', '#ff0000'],
    ['rgb', 'g', 'x', '#ff0004'],
    // The fields show whole numbers: H 400 is held at 360 with S 100 and L 50.
    ['hsl', 'h', '400', '#ff0000'],
    ['hsl', 'h', '120', '#00ff00'],
    ['hsl', 'l', '-5', '#000000'],
    ['hsl', 's', '', '#ff0004'],
  ])('in %s, the field %s typed %j gives %s', async (format, field, text, expected) => {
    const { open, find, redraw, type, value } = await drawn();
    await open();
    find<HTMLButtonElement>(`[data-format="${format}"]`)!.click();
    await redraw();
    const input = await type(field, text);
    expect(value()).toBe(expected);
    // A refused number goes back to the shown colour's.
    if (expected === '#ff0004') expect(input.value).not.toBe(text);
  });

  it('moves the hue round the circle and the square by steps, with Shift by ten', async () => {
    const { open, key, find, value } = await drawn('#ff0004');
    await open();
    expect(find('[data-color="hue"]')!.getAttribute('aria-valuenow')).toBe('359');
    const event = await key('[data-color="hue"]', 'ArrowRight');
    expect(event.defaultPrevented).toBe(true);
    expect(find('[data-color="hue"]')!.getAttribute('aria-valuenow')).toBe('0');
    expect(value()).toBe('#ff0000');
    await key('[data-color="hue"]', 'ArrowLeft', true);
    expect(find('[data-color="hue"]')!.getAttribute('aria-valuenow')).toBe('350');

    await key('[data-color="square"]', 'ArrowDown', true);
    await key('[data-color="square"]', 'ArrowLeft');
    expect(find('[data-color="square"]')!.getAttribute('aria-valuetext')).toBe('saturation 99 %, luminosité 90 %');
    await key('[data-color="square"]', 'ArrowUp', true);
    await key('[data-color="square"]', 'ArrowUp', true);
    expect(find('[data-color="square"]')!.getAttribute('aria-valuetext')).toBe('saturation 99 %, luminosité 100 %');
    expect((await key('[data-color="square"]', 'a')).defaultPrevented).toBe(false);
  });

  it('follows the pointer on the square and the hue bar, held within them, and only while pressed', async () => {
    const { open, find, redraw, value } = await drawn('#000000');
    await open();
    const box = { left: 100, top: 50, width: 200, height: 100, right: 300, bottom: 150, x: 100, y: 50 };
    const square = find('[data-color="square"]')!;
    const hue = find('[data-color="hue"]')!;
    for (const element of [square, hue]) vi.spyOn(element, 'getBoundingClientRect').mockReturnValue(box as DOMRect);
    const pointer = async (element: HTMLElement, type: string, clientX: number, clientY: number) => {
      element.dispatchEvent(new MouseEvent(type, { clientX, clientY, bubbles: true, cancelable: true }));
      await redraw();
    };
    await pointer(hue, 'pointerdown', 200, 55);
    expect(hue.getAttribute('aria-valuenow')).toBe('180');
    await pointer(hue, 'pointermove', 999, 55);
    // The right end stays short of a full turn.
    expect(hue.getAttribute('aria-valuenow')).toBe('359');
    await pointer(hue, 'pointerup', 999, 55);
    await pointer(square, 'pointerdown', 250, 75);
    expect(square.getAttribute('aria-valuetext')).toBe('saturation 75 %, luminosité 75 %');
    await pointer(square, 'pointermove', 0, 500);
    expect(value()).toBe('#000000');
    await pointer(square, 'pointerup', 0, 500);
    await pointer(square, 'pointermove', 300, 50);
    expect(value()).toBe('#000000');
  });

  it('keeps the hue being edited through a grey, and goes back to the colour it opened with', async () => {
    const { open, key, type, find, value } = await drawn('#12ab34');
    await open();
    await type('hex', '#808080');
    await key('[data-color="square"]', 'ArrowRight', true);
    expect(value()).not.toBe('#808080');
    expect(Number(find('[data-color="hue"]')!.getAttribute('aria-valuenow'))).toBe(133);
    find<HTMLButtonElement>('[data-color="revert"]')!.click();
    expect(value()).toBe('#12ab34');
  });

  it('closes on Escape, a press or wheel outside and a resize; only a changed colour joins the recent ones', async () => {
    localStorage.setItem(RECENT_COLORS_KEY, JSON.stringify(['#111111', '#222222']));
    const { open, type, host, popover, redraw } = await drawn('#222222');
    const recent = TestBed.inject(RecentColors);

    await open();
    expect(recent.popoverOpen()).toBe(true);
    expect(host.querySelectorAll('[data-color="recent"] button')).toHaveLength(2);
    // A press inside the popover keeps it.
    popover()!.dispatchEvent(new Event('pointerdown', { bubbles: true }));
    await redraw();
    expect(popover()).not.toBeNull();
    const escape = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
    document.dispatchEvent(escape);
    await redraw();
    expect(escape.defaultPrevented).toBe(true);
    expect(popover()).toBeNull();
    expect(recent.popoverOpen()).toBe(false);
    expect(JSON.parse(localStorage.getItem(RECENT_COLORS_KEY)!)).toEqual(['#111111', '#222222']);

    for (const close of [
      () => host.querySelector('.elsewhere')!.dispatchEvent(new Event('pointerdown', { bubbles: true })),
      () => host.querySelector('.elsewhere')!.dispatchEvent(new Event('wheel', { bubbles: true })),
      () => window.dispatchEvent(new Event('resize')),
    ]) {
      await open();
      await type('hex', '#333333');
      close();
      await redraw();
      expect(popover()).toBeNull();
    }
    expect(JSON.parse(localStorage.getItem(RECENT_COLORS_KEY)!)).toEqual(['#333333', '#111111', '#222222']);

    // Closed, Escape is left to whoever owns it.
    const later = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
    document.dispatchEvent(later);
    expect(later.defaultPrevented).toBe(false);
  });

  it.each([
    ['#767676', '#ffffff', 'Contraste 4,5:1 AA', false],
    ['#777777', '#ffffff', 'Contraste 4,5:1 AA 18 px', true],
    ['#000000', '#ffffff', 'Contraste 21,0:1 AAA', false],
    ['#959595', '#ffffff', 'Contraste 3,0:1 trop faible', true],
  ])('shows the contrast of %s on %s as %j', async (colour, against, text, failing) => {
    const { open, find } = await drawn(colour, against);
    await open();
    const line = find('[data-color="contrast"]')!;
    expect(line.textContent!.trim()).toBe(text);
    expect(line.classList.contains('failing')).toBe(failing);
  });

  it('shows no contrast without a colour to compare with, and no pipette the web view lacks', async () => {
    const { open, find } = await drawn('#767676', null);
    await open();
    expect(find('[data-color="contrast"]')).toBeNull();
    expect(find('[data-color="pipette"]')).toBeNull();
  });

  it('offers the theme colours each once, and takes one', async () => {
    const colours: Record<string, string> = { 'var(--accent)': 'rgb(18, 171, 52)', 'var(--text)': 'rgb(1, 2, 3)' };
    const real = window.getComputedStyle.bind(window);
    vi.spyOn(window, 'getComputedStyle').mockImplementation((element) => {
      const style = real(element);
      const colour = colours[(element as HTMLElement).style.color] ?? 'rgb(18, 171, 52)';
      return { ...style, color: colour } as CSSStyleDeclaration;
    });
    const { open, host, value } = await drawn();
    await open();
    const offered = [...host.querySelectorAll<HTMLButtonElement>('[data-color="theme"] button')];
    expect(offered.map((button) => button.title)).toEqual(['#12ab34', '#010203']);
    offered[1].click();
    expect(value()).toBe('#010203');
  });
});

import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it } from 'vitest';
import { DEFAULT_SPOTS } from '../../core/settings/appearance-defaults';
import type { Spot } from '../appearance-rules';
import { APPEARANCE_KEY, AppearanceService } from '../appearance-service';
import { SpotsEditor } from './spots-editor';
import { addSpot, nearestSpot, pointInBox, removeSpot, wholeNumber } from './spots-editing';

afterEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute('style');
});

const spot = (over: Partial<Spot> = {}): Spot => ({ ...DEFAULT_SPOTS[0], ...over });

describe('editing the spots', () => {
  it.each<[string, 0 | 1, Spot[]]>([
    ['two colour-0 spots', 1, [spot(), spot()]],
    ['one of each', 0, [spot(), spot({ color: 1 })]],
    ['the defaults', 0, [...DEFAULT_SPOTS]],
    ['one colour-1 spot of three', 1, [spot(), spot(), spot({ color: 1 })]],
  ])('adding to %s gives a colour-%s spot in the middle, selected', (_, color, spots) => {
    const edit = addSpot(spots, 0);
    expect(edit.spots).toHaveLength(spots.length + 1);
    expect(edit.spots.at(-1)).toEqual({
      shape: 'spot',
      x: 50,
      y: 50,
      size: 45,
      angle: 112,
      color,
      tint: null,
      alpha: 100,
    });
    expect(edit.selected).toBe(spots.length);
  });

  it('adds nothing past six and removes nothing below one', () => {
    const six = Array.from({ length: 6 }, () => spot());
    expect(addSpot(six, 2)).toEqual({ spots: six, selected: 2 });
    expect(removeSpot([spot()], 0)).toEqual({ spots: [spot()], selected: 0 });
  });

  it.each([
    [2, 1, [0, 1, 3]],
    [0, 0, [1, 2, 3]],
  ])('removing spot %s selects %s and keeps the others in order', (selected, next, kept) => {
    const spots = [0, 1, 2, 3].map((x) => spot({ x }));
    const edit = removeSpot(spots, selected);
    expect(edit.selected).toBe(next);
    expect(edit.spots.map((s) => s.x)).toEqual(kept);
  });

  it.each([
    [150, 80, { x: 50, y: 50 }],
    [10_000, -10_000, { x: 120, y: -20 }],
    [100.4, 30.4, { x: 0, y: 0 }],
    [101.6, 30.8, { x: 2, y: 1 }],
  ])('a pointer at %s, %s stands at %j of the box', (clientX, clientY, at) => {
    expect(pointInBox({ left: 100, top: 30, width: 100, height: 100 }, clientX, clientY)).toEqual(at);
  });

  it('finds the nearest spot', () => {
    expect(nearestSpot([spot({ x: 0, y: 0 }), spot({ x: 90, y: 90 }), spot({ x: 50, y: 40 })], 60, 50)).toBe(2);
  });

  it.each([
    [12, 12],
    ['40', 40],
    [12.5, null],
    ['abc', null],
    ['', null],
    [Number.NaN, null],
  ])('the slider value %j counts as %j', (value, number) => {
    expect(wholeNumber(value)).toBe(number);
  });
});

describe('the spots editor', () => {
  async function drawn() {
    const appearance = TestBed.inject(AppearanceService);
    appearance.update({ gradient: 'libre' });
    const fixture = TestBed.createComponent(SpotsEditor);
    await fixture.whenStable();
    const host = fixture.nativeElement as HTMLElement;
    const box = host.querySelector<HTMLElement>('[data-spots="box"]')!;
    box.getBoundingClientRect = () => ({ left: 0, top: 0, width: 200, height: 100 }) as DOMRect;
    const redraw = async () => {
      fixture.changeDetectorRef.markForCheck();
      await fixture.whenStable();
    };
    const pointer = (type: string, clientX: number, clientY: number, target: Element = box) =>
      target.dispatchEvent(new MouseEvent(type, { clientX, clientY, bubbles: true }) as PointerEvent);
    return { appearance, host, box, redraw, pointer };
  }

  it('drags the spot nearest to the press, held at 120 % past the box, and stores it', async () => {
    const { appearance, host, redraw, pointer } = await drawn();
    // The second default spot stands at 92 %, 100 %.
    pointer('pointerdown', 170, 90);
    pointer('pointermove', 900, 300);
    pointer('pointerup', 900, 300);
    await redraw();
    expect(appearance.spots()[1]).toMatchObject({ x: 120, y: 120 });
    expect(appearance.spots()[0]).toEqual(DEFAULT_SPOTS[0]);
    expect(host.querySelector('[data-spots="count"]')!.textContent!.trim()).toBe('2 / 2');
    expect(JSON.parse(localStorage.getItem(APPEARANCE_KEY)!).spots[1]).toMatchObject({ x: 120, y: 120 });
    // A move without a press moves nothing.
    pointer('pointermove', 0, 0);
    expect(appearance.spots()[1]).toMatchObject({ x: 120, y: 120 });
  });

  it('edits the selected spot: a beam gets its orientation, a tint its way back, and the root draws it', async () => {
    const { appearance, host, redraw } = await drawn();
    host.querySelector<HTMLButtonElement>('[data-spots="add"]')!.click();
    await redraw();
    expect(host.querySelector('[data-spots="count"]')!.textContent!.trim()).toBe('3 / 3');
    host.querySelector<HTMLButtonElement>('[data-value="beam"]')!.click();
    await redraw();
    const ranges = () => [...host.querySelectorAll<HTMLInputElement>('input[type="range"]')];
    expect(ranges()).toHaveLength(3);
    ranges()[1].value = '90';
    ranges()[1].dispatchEvent(new Event('input'));
    host.querySelector<HTMLButtonElement>('[data-spots="tint"] [data-color="swatch"]')!.click();
    await redraw();
    const tint = host.querySelector<HTMLInputElement>('[data-spots="tint"] [data-field="hex"]')!;
    tint.value = 'f00';
    tint.dispatchEvent(new Event('change'));
    await redraw();
    expect(appearance.spots()[2]).toMatchObject({ shape: 'beam', angle: 90, tint: '#ff0000' });
    expect(document.documentElement.style.getPropertyValue('--grad-image')).toContain(
      'linear-gradient(90deg, transparent 27.5%, rgba(255, 0, 0, 0.62) 50%, transparent 72.5%)',
    );

    host.querySelector<HTMLButtonElement>('[data-spots="own"]')!.click();
    await redraw();
    expect(appearance.spots()[2].tint).toBeNull();
    host.querySelector<HTMLButtonElement>('[data-spots="remove"]')!.click();
    await redraw();
    expect(appearance.spots()).toHaveLength(2);
    expect(host.querySelector('[data-spots="count"]')!.textContent!.trim()).toBe('2 / 2');
  });

  it('outlives a reload: the stored spots come back through the load rules', () => {
    const appearance = TestBed.inject(AppearanceService);
    appearance.update({ gradient: 'libre', spots: [spot({ shape: 'ring', x: 33, size: 70 })] });
    TestBed.flushEffects();
    TestBed.resetTestingModule();
    const again = TestBed.inject(AppearanceService);
    expect(again.spots()).toEqual([spot({ shape: 'ring', x: 33, size: 70 })]);
    expect(again.gradient()).toBe('libre');
  });
});

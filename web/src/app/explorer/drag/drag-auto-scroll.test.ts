import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it } from 'vitest';
import { ANIMATION_FRAMES } from './animation-frames';
import { DragAutoScroll, edgeStep, scrollDelta } from './drag-auto-scroll';
import { chain, mount, stackElements } from './drag-test-kit';
import { ManualFrames } from './manual-frames';

/** A list 200 px high at y = 100, holding 1,000 px of rows, scrolled to `top`. */
function list(element: HTMLElement, top: number): HTMLElement {
  element.getBoundingClientRect = () =>
    ({ left: 0, right: 300, top: 100, bottom: 300, width: 300, height: 200 }) as DOMRect;
  Object.defineProperty(element, 'clientHeight', { value: 200, configurable: true });
  Object.defineProperty(element, 'scrollHeight', { value: 1000, configurable: true });
  element.scrollTop = top;
  return element;
}

let restore: (() => void) | null = null;
afterEach(() => {
  restore?.();
  document.body.innerHTML = '';
});

describe('edge auto-scroll', () => {
  it('grows from 1 px a frame at 43 px from the edge to 18 px at the edge, and stops at 44 px', () => {
    expect([0, 1, 22, 43, 44, 60, -1].map(edgeStep)).toEqual([18, 18, 9, 1, 0, 0, 0]);
  });

  it('scrolls up near the top and down near the bottom, only as far as the list can go, and not from outside', () => {
    const element = list(document.createElement('div'), 50);
    expect(scrollDelta(element, 10, 100)).toBe(-18);
    expect(scrollDelta(element, 10, 300)).toBe(18);
    expect(scrollDelta(element, 10, 200)).toBe(0);
    expect(scrollDelta(element, 10, 99)).toBe(0);
    expect(scrollDelta(element, 400, 110)).toBe(0);
    element.scrollTop = 0;
    expect(scrollDelta(element, 10, 110)).toBe(0);
    element.scrollTop = 800;
    expect(scrollDelta(element, 10, 290)).toBe(0);
  });

  it('steps once a frame through the marked list under the pointer until stopped', () => {
    const frames = new ManualFrames();
    TestBed.configureTestingModule({ providers: [{ provide: ANIMATION_FRAMES, useValue: frames }] });
    const byId = mount(`<div id="list" data-scroll-drag><div id="row">row</div></div>`);
    const element = list(byId('list'), 100);
    restore = stackElements(() => chain(byId('row')));
    const scroll = TestBed.inject(DragAutoScroll);

    scroll.follow(10, 290);
    scroll.follow(10, 292);
    frames.next();
    frames.next();
    // 8 px from the bottom: ceil(36 / 44 × 18) = 15 a frame.
    expect(element.scrollTop).toBe(130);
    scroll.stop();
    frames.next();
    expect(element.scrollTop).toBe(130);
    expect(frames.pending).toBe(0);
  });
});

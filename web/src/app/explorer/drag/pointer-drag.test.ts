import { afterEach, describe, expect, it, vi } from 'vitest';
import { ManualFrames } from './manual-frames';
import { DRAGGING_CLASS, trackPointerDrag, type DragCallbacks } from './pointer-drag';

function pointer(type: string, x: number, y: number, init: PointerEventInit = {}): PointerEvent {
  return new PointerEvent(type, { clientX: x, clientY: y, pointerId: 1, bubbles: true, ...init });
}

function tracked() {
  const frames = new ManualFrames();
  const calls: string[] = [];
  const callbacks: DragCallbacks = {
    start: vi.fn((point) => calls.push(`start ${point.x},${point.y}`)),
    move: vi.fn((point) => calls.push(`move ${point.x},${point.y}${point.alt ? ' alt' : ''}`)),
    drop: vi.fn((point) => calls.push(`drop ${point.x},${point.y}`)),
    cancel: vi.fn((point) => calls.push(point ? `cancel ${point.x},${point.y}` : 'cancel')),
  };
  const abort = trackPointerDrag(document, pointer('pointerdown', 100, 100), callbacks, frames);
  const move = (x: number, y: number, init?: PointerEventInit) =>
    document.dispatchEvent(pointer('pointermove', x, y, init));
  const up = (x: number, y: number) => document.dispatchEvent(pointer('pointerup', x, y));
  return { frames, calls, abort, move, up };
}

afterEach(() => document.body.classList.remove(DRAGGING_CLASS));

describe('trackPointerDrag', () => {
  it('leaves a press that moved 4 px and was released as a click', () => {
    const { frames, calls, move, up } = tracked();
    move(104, 100);
    move(100, 96);
    frames.next();
    up(104, 100);
    expect(calls).toEqual(['cancel 104,100']);
    expect(document.body.classList.contains(DRAGGING_CLASS)).toBe(false);
  });

  it('starts at 5 px (straight-line), marks the body, and drops on release with the listeners gone', () => {
    const { frames, calls, move, up } = tracked();
    move(103, 104);
    expect(calls).toEqual(['start 103,104']);
    expect(document.body.classList.contains(DRAGGING_CLASS)).toBe(true);
    frames.next();
    up(150, 160);
    expect(calls).toEqual(['start 103,104', 'move 103,104', 'drop 150,160']);
    expect(document.body.classList.contains(DRAGGING_CLASS)).toBe(false);

    move(300, 300);
    up(300, 300);
    frames.next();
    expect(calls).toHaveLength(3);
  });

  it('gives one move per frame, with the latest position and keys, and none before the drag started', () => {
    const { frames, calls, move } = tracked();
    move(101, 101);
    frames.next();
    expect(calls).toEqual([]);
    move(110, 100);
    move(120, 100);
    move(130, 100, { altKey: true });
    expect(frames.pending).toBe(1);
    frames.next();
    frames.next();
    expect(calls).toEqual(['start 110,100', 'move 130,100 alt']);
  });

  it('cancels on a cancelled pointer, and an abort cancels only a running drag', () => {
    const first = tracked();
    first.move(120, 100);
    document.dispatchEvent(pointer('pointercancel', 120, 100));
    expect(first.calls).toEqual(['start 120,100', 'cancel 120,100']);
    expect(document.body.classList.contains(DRAGGING_CLASS)).toBe(false);

    const second = tracked();
    second.move(120, 100);
    second.abort();
    second.frames.next();
    expect(second.calls).toEqual(['start 120,100', 'cancel']);
    expect(second.frames.pending).toBe(0);
    second.abort();
    expect(second.calls).toHaveLength(2);

    const idle = tracked();
    idle.abort();
    idle.move(200, 200);
    expect(idle.calls).toEqual([]);
  });
});

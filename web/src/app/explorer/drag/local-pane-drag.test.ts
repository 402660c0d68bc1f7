// Drags started in the local pane, and what the pane draws while a drag aims at the local disk.
import { TestBed, type ComponentFixture } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '../../../testing/fake-host';
import { LocalFiles } from '../local/local-files';
import { LocalPanel } from '../page/local-panel';
import { ANIMATION_FRAMES } from './animation-frames';
import { DragHint } from './drag-hint';
import { DragRouter } from './drag-router';
import { ManualFrames } from './manual-frames';

describe('local pane drags', () => {
  let fixture: ComponentFixture<LocalPanel>;
  let frames: ManualFrames;
  let local: LocalFiles;

  beforeEach(async () => {
    installFakeHost((cmd) =>
      cmd === 'local_list_dir'
        ? [
            { name: 'docs', is_dir: true, size: 0 },
            { name: 'a.txt', is_dir: false, size: 1 },
            { name: 'b.txt', is_dir: false, size: 1 },
          ]
        : null,
    );
    frames = new ManualFrames();
    TestBed.configureTestingModule({ providers: [{ provide: ANIMATION_FRAMES, useValue: frames }] });
    local = TestBed.inject(LocalFiles);
    await local.listDir('/home/ana');
    fixture = TestBed.createComponent(LocalPanel);
    await fixture.whenStable();
  });
  afterEach(() => fixture.destroy());

  const element = () => fixture.nativeElement as HTMLElement;
  const row = (name: string) => element().querySelector<HTMLElement>(`[data-entry="${name}"]`)!;
  const pointer = (type: string, x: number, init: PointerEventInit = {}) =>
    new PointerEvent(type, { clientX: x, clientY: 10, pointerId: 1, bubbles: true, ...init });
  const drag = (name: string) => {
    row(name).dispatchEvent(pointer('pointerdown', 10));
    document.dispatchEvent(pointer('pointermove', 16));
    frames.next();
  };

  it('selects an unselected entry as the drag starts, and drags the whole selection from a selected one', () => {
    const hint = TestBed.inject(DragHint);
    local.selectOnly('b.txt');
    drag('a.txt');
    expect([...local.selection()]).toEqual(['a.txt']);
    expect(hint.items()).toEqual({ from: 'local', fromDir: '/home/ana', entries: [{ name: 'a.txt', isDir: false }] });
    document.dispatchEvent(pointer('pointercancel', 16));
    expect(hint.items()).toBeNull();

    local.selectNames(['a.txt', 'b.txt']);
    drag('b.txt');
    expect(hint.items()?.entries.map((entry) => entry.name)).toEqual(['a.txt', 'b.txt']);
  });

  it('drops through the router with the Alt state; a 4 px press is no drag', async () => {
    const drop = vi.spyOn(TestBed.inject(DragRouter), 'drop').mockResolvedValue(true);
    row('a.txt').dispatchEvent(pointer('pointerdown', 10));
    document.dispatchEvent(pointer('pointermove', 14));
    document.dispatchEvent(pointer('pointerup', 14));
    expect(drop).not.toHaveBeenCalled();

    drag('a.txt');
    document.dispatchEvent(pointer('pointerup', 40, { altKey: true }));
    expect(drop).toHaveBeenCalledWith(
      { from: 'local', fromDir: '/home/ana', entries: [{ name: 'a.txt', isDir: false }] },
      null,
      true,
    );
  });

  it('shows the drop overlay, the folder row aimed at and the row under the pointer while a drag aims here', async () => {
    const hint = TestBed.inject(DragHint);
    hint.set({ sessionId: 'local', dir: 'docs', over: 'docs' });
    await fixture.whenStable();
    expect(element().querySelector('[data-testid="file-pane-drop"]')).not.toBeNull();
    expect(row('docs').classList.contains('drop')).toBe(true);
    expect(row('docs').classList.contains('hover')).toBe(true);

    hint.set({ sessionId: 's1', dir: 'docs', over: 'docs' });
    await fixture.whenStable();
    expect(element().querySelector('[data-testid="file-pane-drop"]')).toBeNull();
    expect(row('docs').classList.contains('drop')).toBe(false);
  });
});

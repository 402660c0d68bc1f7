import { TestBed } from '@angular/core/testing';
import { describe, expect, it, vi } from 'vitest';
import { ContextMenu } from './context-menu';
import { ContextMenuService } from './context-menu.service';

describe('app-context-menu', () => {
  it('opens at the pointer, filters from the keyboard without letting its keys through, and runs the row', async () => {
    const fixture = TestBed.createComponent(ContextMenu);
    const menu = TestBed.inject(ContextMenuService);
    const remove = vi.fn();
    const event = new MouseEvent('contextmenu', { cancelable: true, clientX: 40, clientY: 50 });
    menu.open(
      event,
      [
        { label: 'Copier', action: () => {} },
        { label: 'Supprimer définitivement', danger: true, action: remove },
      ],
      {
        title: 'notes.txt',
        detail: '12 Ko',
      },
    );
    expect(event.defaultPrevented).toBe(true);
    await fixture.whenStable();
    const host = fixture.nativeElement as HTMLElement;
    const panel = host.querySelector<HTMLElement>('.menu')!;
    expect(panel.style.left).toBe('40px');
    expect(panel.style.top).toBe('50px');
    expect(host.querySelector('.header')?.textContent).toContain('notes.txt');

    const outside = vi.fn();
    document.addEventListener('keydown', outside);
    for (const key of 'supp') window.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
    await fixture.whenStable();
    expect(host.querySelectorAll('[data-menu-row]')).toHaveLength(1);
    expect(host.querySelector('[data-menu-query]')?.textContent).toContain('supp');

    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    expect(outside).not.toHaveBeenCalled();
    expect(remove).toHaveBeenCalledOnce();
    expect(menu.state()).toBeNull();
    document.removeEventListener('keydown', outside);
  });

  it('says so when nothing matches, and closes on a click of the backdrop', async () => {
    const fixture = TestBed.createComponent(ContextMenu);
    const menu = TestBed.inject(ContextMenuService);
    menu.open(new MouseEvent('contextmenu'), [{ label: 'Copier', action: () => {} }]);
    await fixture.whenStable();
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'x' }));
    await fixture.whenStable();
    const host = fixture.nativeElement as HTMLElement;
    expect(host.textContent).toContain('Aucune action ne correspond');
    host.querySelector<HTMLElement>('[data-menu-backdrop]')!.click();
    expect(menu.state()).toBeNull();
  });
});

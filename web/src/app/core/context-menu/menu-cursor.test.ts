import { describe, expect, it, vi } from 'vitest';
import { MenuCursor } from './menu-cursor';
import type { MenuItem } from './menu-item';

function key(name: string, init: KeyboardEventInit = {}): KeyboardEvent {
  return new KeyboardEvent('keydown', { key: name, ...init });
}

function cursorOver(items: MenuItem[]) {
  const close = vi.fn();
  return { cursor: new MenuCursor(() => items, close), close };
}

describe('MenuCursor', () => {
  it('with every row but one disabled, arrow down always returns to that row', () => {
    const { cursor } = cursorOver([
      { label: 'A', disabled: true },
      { label: '', divider: true },
      { label: 'B' },
      { label: 'C', disabled: true },
    ]);
    for (let press = 0; press < 4; press++) {
      cursor.key(key('ArrowDown'));
      expect(cursor.active()).toBe(2);
    }
    cursor.reset();
    cursor.key(key('ArrowUp'));
    expect(cursor.active()).toBe(2);
  });

  it('opens a submenu with arrow right, moves in it, and runs its row on Enter after closing', () => {
    const chosen = vi.fn();
    const { cursor, close } = cursorOver([
      { label: 'Ouvrir' },
      {
        label: 'Copier',
        children: [
          { label: 'Le nom', disabled: true },
          { label: 'Le chemin', action: chosen },
        ],
      },
    ]);
    cursor.key(key('ArrowDown'));
    cursor.key(key('ArrowDown'));
    cursor.key(key('ArrowRight'));
    expect(cursor.openIndex()).toBe(1);
    expect(cursor.subActive()).toBe(1);
    cursor.key(key('Enter'));
    expect(close).toHaveBeenCalledBefore(chosen);
    expect(chosen).toHaveBeenCalledOnce();
  });

  it('Escape closes only an open submenu, then clears the query, then closes the menu', () => {
    const { cursor, close } = cursorOver([{ label: 'Copier', children: [{ label: 'Le nom' }] }, { label: 'Coller' }]);
    cursor.hover(0);
    expect(cursor.submenu()).toHaveLength(1);
    cursor.key(key('Escape'));
    expect(cursor.submenu()).toHaveLength(0);
    expect(close).not.toHaveBeenCalled();

    for (const letter of 'col') cursor.key(key(letter));
    expect(cursor.query()).toBe('col');
    expect(cursor.active()).toBe(0);
    cursor.key(key('Escape'));
    expect(cursor.query()).toBe('');
    expect(cursor.active()).toBe(-1);
    expect(close).not.toHaveBeenCalled();
    cursor.key(key('Escape'));
    expect(close).toHaveBeenCalledOnce();
  });

  it('types into the query: a space only after something, backspace removes, modified keys are left alone', () => {
    const { cursor } = cursorOver([{ label: 'Le nom' }, { label: 'Le chemin' }]);
    expect(cursor.key(key(' '))).toBe(false);
    cursor.key(key('l'));
    cursor.key(key('e'));
    cursor.key(key(' '));
    cursor.key(key('c'));
    expect(cursor.query()).toBe('le c');
    expect(cursor.rows().map((row) => row.item.label)).toEqual(['Le chemin']);
    cursor.key(key('Backspace'));
    expect(cursor.query()).toBe('le ');
    expect(cursor.key(key('c', { ctrlKey: true }))).toBe(false);
    expect(cursor.key(key('F5'))).toBe(false);
  });

  it('toggles a submenu on a click of its parent, and does nothing for a disabled row', () => {
    const run = vi.fn();
    const { cursor, close } = cursorOver([
      { label: 'Copier', children: [{ label: 'Le nom' }] },
      { label: 'Off', disabled: true, action: run },
    ]);
    cursor.choose(0);
    expect(cursor.openIndex()).toBe(0);
    cursor.choose(0);
    expect(cursor.openIndex()).toBe(-1);
    cursor.choose(1);
    expect(run).not.toHaveBeenCalled();
    expect(close).not.toHaveBeenCalled();
  });
});

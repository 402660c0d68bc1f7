import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { formatLang } from '../i18n/formats';
import { chordsOf, keySymbols } from '../root-shortcuts';
import { ContextMenuService } from '../context-menu/context-menu.service';
import { ShortcutRegistry, keyText, type ShortcutEntry } from './shortcut-registry';

function press(key: string, init: KeyboardEventInit & { target?: Element } = {}): KeyboardEvent {
  const { target, ...rest } = init;
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...rest });
  if (target) Object.defineProperty(event, 'target', { value: target });
  return event;
}

function entry(keys: string, run = vi.fn(), extra: Partial<ShortcutEntry> = {}): ShortcutEntry {
  return { keys, label: () => keys, group: 'shortcuts.groups.application', run, ...extra };
}

describe('chords of a key event', () => {
  it.each<[string, KeyboardEventInit, string[]]>([
    ['ctrl and a letter', { key: 'K', ctrlKey: true }, ['mod+k']],
    ['cmd counts as mod', { key: 'k', metaKey: true }, ['mod+k']],
    [
      'modifiers in the order mod, alt, shift',
      { key: 'N', ctrlKey: true, shiftKey: true, altKey: true, code: 'KeyN' },
      ['mod+alt+shift+n'],
    ],
    [
      'alt takes the physical letter where the layout changes the character',
      { key: 'œ', altKey: true, ctrlKey: true, code: 'KeyO' },
      ['mod+alt+o'],
    ],
    [
      'alt with an arrow keeps the arrow',
      { key: 'ArrowRight', altKey: true, ctrlKey: true, code: 'ArrowRight' },
      ['mod+alt+arrowright'],
    ],
    ['the space bar', { key: ' ', code: 'Space' }, ['space']],
    [
      'a sign that needs shift also gives the chord without it',
      { key: '.', ctrlKey: true, shiftKey: true },
      ['mod+shift+.', 'mod+.'],
    ],
    ['shift and a digit gives one chord', { key: '1', ctrlKey: true, shiftKey: true }, ['mod+shift+1']],
    ['a function key', { key: 'F2' }, ['f2']],
    ['a modifier alone gives none', { key: 'Control', ctrlKey: true }, []],
    ['shift alone gives none', { key: 'Shift', shiftKey: true }, []],
  ])('%s', (_, init, chords) => {
    expect(chordsOf(new KeyboardEvent('keydown', init))).toEqual(chords);
  });
});

describe('ShortcutRegistry', () => {
  afterEach(() => document.body.replaceChildren());

  const registry = () => TestBed.inject(ShortcutRegistry);

  it('runs the first matching entry in registration order and prevents the default action', () => {
    const first = vi.fn();
    const second = vi.fn();
    registry().register([entry('mod+w', first, { when: () => false }), entry('mod+w', second)]);
    const extra = vi.fn();
    registry().register([entry('mod+w', extra)]);
    const event = press('w', { ctrlKey: true });
    expect(registry().handle(event)).toBe(true);
    expect(event.defaultPrevented).toBe(true);
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledOnce();
    expect(extra).not.toHaveBeenCalled();
  });

  it('matches any of an entry’s alternatives, and a sign typed with shift', () => {
    const trash = vi.fn();
    const cancel = vi.fn();
    registry().register([entry('mod+backspace backspace delete', trash), entry('mod+.', cancel)]);
    for (const key of ['Backspace', 'Delete']) registry().handle(press(key));
    registry().handle(press('Backspace', { ctrlKey: true }));
    expect(trash).toHaveBeenCalledTimes(3);
    expect(registry().handle(press('.', { ctrlKey: true, shiftKey: true }))).toBe(true);
    expect(cancel).toHaveBeenCalledOnce();
  });

  it('skips entries while typing unless they run even then', () => {
    const palette = vi.fn();
    const refresh = vi.fn();
    registry().register([entry('mod+k', palette, { evenWhileTyping: true }), entry('mod+r', refresh)]);
    const field = document.createElement('input');
    const terminal = document.createElement('div');
    terminal.className = 'xterm';
    const inTerminal = document.createElement('span');
    terminal.append(inTerminal);
    document.body.append(field, terminal);

    expect(registry().handle(press('k', { ctrlKey: true, target: field }))).toBe(true);
    const refreshInField = press('r', { ctrlKey: true, target: field });
    expect(registry().handle(refreshInField)).toBe(false);
    expect(refreshInField.defaultPrevented).toBe(false);
    expect(registry().handle(press('r', { ctrlKey: true, target: inTerminal }))).toBe(false);
    expect(palette).toHaveBeenCalledOnce();
    expect(refresh).not.toHaveBeenCalled();
  });

  it('skips entries over a modal unless they run even then, and does nothing while a context menu is open', () => {
    const sheet = vi.fn();
    const settings = vi.fn();
    registry().register([entry('mod+/', sheet, { evenWithOverlay: true }), entry('mod+,', settings)]);
    const modal = document.createElement('div');
    modal.setAttribute('aria-modal', 'true');
    document.body.append(modal);
    expect(registry().handle(press(',', { ctrlKey: true }))).toBe(false);
    expect(registry().handle(press('/', { ctrlKey: true }))).toBe(true);
    modal.remove();

    TestBed.inject(ContextMenuService).open(new MouseEvent('contextmenu'), [{ label: 'x' }]);
    expect(registry().handle(press('/', { ctrlKey: true }))).toBe(false);
    expect(sheet).toHaveBeenCalledOnce();
    expect(settings).not.toHaveBeenCalled();
  });

  it('tells the terminal which presses it runs, without running them', () => {
    const palette = vi.fn();
    const refresh = vi.fn();
    registry().register([
      entry('mod+k', palette, { evenWhileTyping: true }),
      entry('mod+r', refresh),
      entry('shift+escape', vi.fn(), { evenWhileTyping: true, when: () => false }),
    ]);
    const terminal = document.createElement('div');
    terminal.className = 'xterm';
    const field = document.createElement('textarea');
    terminal.append(field);
    document.body.append(terminal);
    expect(registry().wants(press('k', { ctrlKey: true, target: field }))).toBe(true);
    expect(registry().wants(press('r', { ctrlKey: true, target: field }))).toBe(false);
    expect(registry().wants(press('Escape', { shiftKey: true, target: field }))).toBe(false);
    expect(registry().wants(press('k', { target: field }))).toBe(false);
    expect(palette).not.toHaveBeenCalled();
    terminal.remove();
  });

  it('removes exactly the entries a registration added', () => {
    const root = entry('mod+t');
    const unregister = registry().register([entry('mod+b'), entry('mod+j')]);
    registry().register([root]);
    unregister();
    expect(registry().entries()).toEqual([root]);
  });

  it('groups entries in the sheet’s order, unknown groups last', () => {
    registry().register([
      entry('mod+n'),
      { ...entry('mod+x'), group: 'custom.group' },
      { ...entry('mod+b'), group: 'workbench.shortcutGroups.panels' },
      { ...entry('mod+a'), group: 'explorer.shortcutGroups.selection' },
    ]);
    expect(
      registry()
        .grouped()
        .map((group) => group.group),
    ).toEqual([
      'explorer.shortcutGroups.selection',
      'workbench.shortcutGroups.panels',
      'shortcuts.groups.application',
      'custom.group',
    ]);
  });
});

describe('key symbols', () => {
  it('show Ctrl, ⇧ and the upper-cased key off macOS, and only the first chord', () => {
    expect(keyText('mod+shift+n')).toBe('Ctrl⇧N');
    expect(keySymbols('mod+backspace backspace delete')).toEqual(['Ctrl', '⌫']);
    expect(keySymbols('mod+alt+arrowright')).toEqual(['Ctrl', 'Alt', '→']);
    expect(keySymbols('mod+arrowleft')).toEqual(['Ctrl', '←']);
    expect(keySymbols('f2')).toEqual(['F2']);
    expect(keySymbols('escape')).toEqual(['Échap']);
    expect(keySymbols('mod++')).toEqual(['Ctrl', '+']);
    expect(keySymbols('pagedown')).toEqual(['pagedown']);
  });

  it('write the word keys in the language shown', () => {
    formatLang.set('en');
    try {
      expect(keySymbols('escape')).toEqual(['Esc']);
      expect(keySymbols('mod+space')).toEqual(['Ctrl', 'Space']);
    } finally {
      formatLang.set('fr');
    }
  });

  it('show ⌘ and ⌥ on macOS', () => {
    vi.spyOn(navigator, 'platform', 'get').mockReturnValue('MacIntel');
    expect(keySymbols('mod+alt+k')).toEqual(['⌘', '⌥', 'K']);
  });
});

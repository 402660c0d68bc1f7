import { TestBed } from '@angular/core/testing';
import { describe, expect, it, vi } from 'vitest';
import { ToastCenter } from '../core/toasts/toast-center';
import { CustomThemeService } from './custom-theme-service';
import { HIDDEN_SEQUENCES, HiddenAccentKeys, SEQUENCE_PAUSE_MS, scramble, unscramble } from './hidden-accent-keys';
import { SECRETS_KEY, ThemeService } from './theme-service';

const keysOf = (unlock: string) => HIDDEN_SEQUENCES.find((sequence) => sequence.unlock === unlock)!.keys;

function typed(keys: readonly (string | KeyboardEventInit)[]) {
  for (const key of keys) {
    const init = typeof key === 'string' ? { key } : key;
    document.body.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, ...init }));
  }
}

function started() {
  vi.useFakeTimers();
  TestBed.inject(HiddenAccentKeys).start();
  return { themes: TestBed.inject(ThemeService), toasts: TestBed.inject(ToastCenter) };
}

describe('the hidden key sequences', () => {
  it('are three arrows, a word of five to seven letters and three arrows, and all differ', () => {
    for (const { keys } of HIDDEN_SEQUENCES) {
      const word = keys.slice(3, -3).join('');
      expect([keys.slice(0, 3), keys.slice(-3)].flat().every((key) => key.startsWith('Arrow'))).toBe(true);
      expect(word).toMatch(/^[a-z]{5,7}$/);
    }
    expect(new Set(HIDDEN_SEQUENCES.map(({ keys }) => keys.join())).size).toBe(5);
    expect(unscramble(scramble('licorne'))).toBe('licorne');
  });

  it.each(['unicorn', 'stars', 'blahaj', 'rainbow'] as const)(
    '%s selects its accent and keeps it unlocked',
    (accent) => {
      const { themes, toasts } = started();
      typed(keysOf(accent));
      expect(themes.accent()).toBe(accent);
      expect(JSON.parse(localStorage.getItem(SECRETS_KEY)!)).toEqual([accent]);
      expect(toasts.toasts()).toMatchObject([{ kind: 'success', key: 'secret-code' }]);
    },
  );

  it('unlocks the workshop, and says so differently the second time', () => {
    const { toasts } = started();
    typed(keysOf('craft'));
    expect(TestBed.inject(CustomThemeService).unlocked()).toBe(true);
    expect(toasts.toasts().at(-1)).toMatchObject({
      message: 'Atelier débloqué',
      detail: expect.stringContaining('Ouvre'),
    });
    typed(keysOf('craft'));
    expect(toasts.toasts().at(-1)?.detail).toBe('Il est déjà ouvert, dans le mode design.');
  });

  it('counts keys typed into a text field, in upper case too', () => {
    const { themes } = started();
    const field = document.createElement('input');
    document.body.append(field);
    for (const key of keysOf('stars')) {
      field.dispatchEvent(
        new KeyboardEvent('keydown', { key: key.length === 1 ? key.toUpperCase() : key, bubbles: true }),
      );
    }
    field.remove();
    expect(themes.accent()).toBe('stars');
  });

  it.each<[string, (keys: readonly string[]) => (string | KeyboardEventInit)[]]>([
    [
      'Control held in the middle',
      (keys) => [...keys.slice(0, 5), { key: 'Control', ctrlKey: true }, ...keys.slice(5)],
    ],
    ['a wrong letter in the middle', (keys) => [...keys.slice(0, 5), 'q', ...keys.slice(5)]],
  ])('%s starts it over', (_case, spoil) => {
    const { themes } = started();
    typed(spoil(keysOf('rainbow')));
    expect(themes.accent()).toBe('velmar');
  });

  it('ignores keys that are neither arrows nor letters, and forgets a sequence after a pause', () => {
    const { themes } = started();
    const keys = keysOf('blahaj');
    typed([...keys.slice(0, 4), 'Shift', '1', ...keys.slice(4)]);
    expect(themes.accent()).toBe('blahaj');

    themes.selectAccent('velmar');
    typed(keys.slice(0, 6));
    vi.advanceTimersByTime(SEQUENCE_PAUSE_MS - 1);
    typed(keys.slice(6, 7));
    vi.advanceTimersByTime(SEQUENCE_PAUSE_MS);
    typed(keys.slice(7));
    expect(themes.accent()).toBe('velmar');
  });
});

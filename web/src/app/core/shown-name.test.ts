import { describe, expect, it } from 'vitest';

import { shownName } from './shown-name';

describe('shownName', () => {
  it.each([
    ['plain name.txt', 'plain name.txt'],
    ['invoice\u202Egpj.exe', 'invoice<U+202E>gpj.exe'],
    ['a\u2066b\u2069c\u200Fd\u061Ce', 'a<U+2066>b<U+2069>c<U+200F>d<U+061C>e'],
    ['zero\u200Bwidth\u200Djoin\uFEFF', 'zero<U+200B>width<U+200D>join<U+FEFF>'],
    ["l'été 日本 🔑", "l'été 日本 🔑"],
  ])('shows %j as %j', (name, shown) => {
    expect(shownName(name)).toBe(shown);
  });
});

import { describe, expect, it } from 'vitest';
import { isAcceptableName, withDefaultExtension } from './name-check';

describe('isAcceptableName', () => {
  it.each<[string, boolean]>([
    ['rapport.txt', true],
    ['.env', true],
    ['...', true],
    ['été 2024', true],
    ['', false],
    ['.', false],
    ['..', false],
    ['a/b', false],
    ['a\\b', false],
    ['tab\there', false],
    ['line\nbreak', false],
    ['nul\u0000', false],
    ['unit\u001fsep', false],
    ['del\u007f', false],
  ])('%j → %s', (name, accepted) => {
    expect(isAcceptableName(name)).toBe(accepted);
  });
});

describe('withDefaultExtension', () => {
  it.each<[string, string]>([
    ['notes', 'notes.txt'],
    ['archive.tar', 'archive.tar'],
    ['.env', '.env'],
    ['Makefile.', 'Makefile.'],
  ])('%s becomes %s', (typed, created) => {
    expect(withDefaultExtension(typed)).toBe(created);
  });
});

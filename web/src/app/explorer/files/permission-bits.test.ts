import { describe, expect, it } from 'vitest';
import { applyPreset, hasPermission, octalText, symbolicText, togglePermission } from './permission-bits';

describe('permission texts', () => {
  it.each<[number, string, string]>([
    [0o644, '644', 'rw-r--r--'],
    [0o100644, '644', 'rw-r--r--'],
    [0o40755, '755', 'rwxr-xr-x'],
    [0o4755, '4755', 'rwxr-xr-x'],
    [0o1777, '1777', 'rwxrwxrwx'],
    [0o7000, '7000', '---------'],
    [0o600, '600', 'rw-------'],
    [0o7, '007', '------rwx'],
    [0, '000', '---------'],
  ])('mode %o reads %s and %s', (mode, octal, symbolic) => {
    expect(octalText(mode)).toBe(octal);
    expect(symbolicText(mode)).toBe(symbolic);
  });
});

describe('permission edits', () => {
  it.each<[number, '644' | '755' | '600' | '775', string]>([
    [0o4644, '755', '4755'],
    [0o644, '600', '600'],
    [0o100777, '644', '644'],
    [0o2700, '775', '2775'],
  ])('preset %s on %o keeps the special bits: %s', (mode, preset, octal) => {
    expect(octalText(applyPreset(mode, preset))).toBe(octal);
  });

  it('keeps the file type bits through a preset', () => {
    expect(applyPreset(0o100644, '755')).toBe(0o100755);
  });

  it('flips one bit of one class at a time', () => {
    let mode = 0o644;
    mode = togglePermission(mode, 3, 2);
    expect(octalText(mode)).toBe('664');
    expect(hasPermission(mode, 3, 2)).toBe(true);
    mode = togglePermission(mode, 6, 4);
    expect(octalText(mode)).toBe('264');
    expect(hasPermission(mode, 6, 4)).toBe(false);
  });
});

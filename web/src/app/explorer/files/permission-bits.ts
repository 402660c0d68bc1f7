// Permission bits as the permissions dialog and the copy menus write them: "644" / "4755", "rwxr-xr-x", and the
// presets that replace the nine permission bits while keeping the special ones.

export type PermissionClass = 'owner' | 'group' | 'others';
export type PermissionBit = 'read' | 'write' | 'exec';

export const PERMISSION_CLASSES: readonly { readonly key: PermissionClass; readonly shift: number }[] = [
  { key: 'owner', shift: 6 },
  { key: 'group', shift: 3 },
  { key: 'others', shift: 0 },
];

export const PERMISSION_BITS: readonly {
  readonly key: PermissionBit;
  readonly value: number;
  readonly letter: string;
}[] = [
  { key: 'read', value: 4, letter: 'r' },
  { key: 'write', value: 2, letter: 'w' },
  { key: 'exec', value: 1, letter: 'x' },
];

export type PermissionPreset = '644' | '755' | '600' | '775';
export const PERMISSION_PRESETS: readonly PermissionPreset[] = ['644', '755', '600', '775'];

const PERMISSIONS = 0o777;
/** Permissions and the special bits (set-user-id, set-group-id, sticky): what chmod changes. */
export const CHANGEABLE_BITS = 0o7777;

/** The nine permission bits as three octal digits, after the special-bits digit only when it is not 0. */
export function octalText(mode: number): string {
  const special = (mode >> 9) & 0o7;
  const permissions = (mode & PERMISSIONS).toString(8).padStart(3, '0');
  return special === 0 ? permissions : `${special}${permissions}`;
}

/** "r", "w", "x" or "-" for owner, group and others in turn. */
export function symbolicText(mode: number): string {
  return PERMISSION_CLASSES.map(({ shift }) =>
    PERMISSION_BITS.map(({ value, letter }) => ((mode >> shift) & value ? letter : '-')).join(''),
  ).join('');
}

export function hasPermission(mode: number, shift: number, value: number): boolean {
  return ((mode >> shift) & value) !== 0;
}

export function togglePermission(mode: number, shift: number, value: number): number {
  return mode ^ (value << shift);
}

/** The preset's nine bits in place of the mode's, everything above them kept (4644 with 755 gives 4755). */
export function applyPreset(mode: number, preset: PermissionPreset): number {
  return (mode & ~PERMISSIONS) | parseInt(preset, 8);
}

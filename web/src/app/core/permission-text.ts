// A server entry's permission bits as the window writes them: octal digits, and the letters of `ls -l`.

const RIGHTS = ['r', 'w', 'x'] as const;

/** The low nine bits on three octal digits, led by the special-bits digit when it is set: 644, 4755. */
export function permissionText(mode: number | undefined): string {
  if (mode === undefined) return '';
  const special = (mode >> 9) & 7;
  const bits = (mode & 0o777).toString(8).padStart(3, '0');
  return special === 0 ? bits : `${special}${bits}`;
}

/** "rwxr-xr-x": the special bits change the digits, not the letters. */
export function permissionLetters(mode: number): string {
  let letters = '';
  for (const shift of [6, 3, 0]) {
    for (const [index, letter] of RIGHTS.entries()) letters += mode & ((4 >> index) << shift) ? letter : '-';
  }
  return letters;
}

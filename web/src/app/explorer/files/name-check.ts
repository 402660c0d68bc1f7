// What a new name may be (rename, new folder, new file): one path component, nothing the servers would read as a
// path or a control sequence.

// A slash, a backslash, or a control character (U+0000 to U+001F, U+007F).
// eslint-disable-next-line no-control-regex
const REFUSED_CHARACTER = /[/\\\u0000-\u001f\u007f]/;

/** False for "", ".", "..", and any name holding a separator or a control character. */
export function isAcceptableName(name: string): boolean {
  if (name === '' || name === '.' || name === '..') return false;
  return !REFUSED_CHARACTER.test(name);
}

/** A new file's name: one typed without any "." becomes a text file. */
export function withDefaultExtension(name: string): string {
  return name.includes('.') ? name : `${name}.txt`;
}

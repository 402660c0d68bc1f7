// A file name as the page shows it, in the panes and in every text that names a file (toasts, dialogs, the journal,
// the transfers). Bidirectional controls (U+202E…) and other invisible format characters can make a name read as
// another ("gpj.exe" shown as "exe.jpg"): they are shown escaped, as "<U+202E>".
const FORMAT_CHARACTERS = /\p{Cf}/gu;

export function shownName(name: string): string {
  return name.replace(FORMAT_CHARACTERS, (c) => `<U+${c.codePointAt(0)!.toString(16).toUpperCase().padStart(4, '0')}>`);
}

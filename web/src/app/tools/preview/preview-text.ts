// What a read file becomes in the preview: the kind it shows as, its text with line feeds only, the line ending to
// write back and whether it holds bytes that were not UTF-8 (the read commands map each to U+E000 + byte).

/** Bytes read of a text file; a larger file shows cut and cannot be saved. */
export const TEXT_READ_BYTES = 524_288;
/** Bytes read of an image; a larger one is not shown at all. */
export const IMAGE_READ_BYTES = 4_194_304;

const IMAGE_TYPES: Readonly<Record<string, string>> = {
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  gif: 'image/gif',
  webp: 'image/webp',
  svg: 'image/svg+xml',
  bmp: 'image/bmp',
  ico: 'image/x-icon',
  avif: 'image/avif',
};

/** The extension after the last dot, lower case; none when the only dot starts the name. */
export function extensionOf(name: string): string | null {
  const dot = name.lastIndexOf('.');
  return dot <= 0 ? null : name.slice(dot + 1).toLowerCase();
}

/** The image type the name says, or null for any other file. */
export function imageTypeFor(name: string): string | null {
  const extension = extensionOf(name);
  return extension === null ? null : (IMAGE_TYPES[extension] ?? null);
}

export type Eol = '\n' | '\r\n';

export interface ReadText {
  readonly kind: 'text' | 'binary';
  readonly content: string;
  readonly eol: Eol;
  readonly foreignBytes: boolean;
  readonly truncated: boolean;
}

const FOREIGN = /[\uE000-\uE0FF]/;

/** Classifies a text read with the limit, the file being `size` bytes. */
export function readTextDocument(text: string, size: number): ReadText {
  const truncated = size > TEXT_READ_BYTES;
  if (text.includes('\0')) return { kind: 'binary', content: '', eol: '\n', foreignBytes: false, truncated };
  const eol: Eol = text.includes('\r\n') ? '\r\n' : '\n';
  const content = eol === '\r\n' ? text.replaceAll('\r\n', '\n') : text;
  return { kind: 'text', content, eol, foreignBytes: FOREIGN.test(content), truncated };
}

/** The text to write: line feeds turned back into the file's own line ending. */
export function textForDisk(content: string, eol: Eol): string {
  return eol === '\r\n' ? content.replaceAll('\n', '\r\n') : content;
}

/** Bytes the write commands produce: one per mapped foreign byte, UTF-8 for the rest. */
export function writtenBytes(text: string): number {
  let bytes = 0;
  for (const char of text) {
    const code = char.codePointAt(0)!;
    if (code >= 0xe000 && code <= 0xe0ff) bytes += 1;
    else if (code < 0x80) bytes += 1;
    else if (code < 0x800) bytes += 2;
    else if (code < 0x10000) bytes += 3;
    else bytes += 4;
  }
  return bytes;
}

// Colouring kept up with typing: the text is coloured in chunks of lines, each from a point where no token of the
// highlighter runs across (a chunk ends only where the tokens of its text, and of the lines after it, break at a
// line start). A chunk's colours depend on its own text alone, so an edit colours its chunk again and the chunks
// after it are taken back as soon as a new boundary falls on an old one; chunks are coloured only as far down as
// the panel asks. The limit: a string or comment that the grammar recognises only once closed, and that runs on
// further than the lines looked ahead, is coloured as code until its end comes within reach.
import { tokenLines, type ColourToken, type TokenContent } from './colour-lines';

export type Tokenize = (text: string, language: string) => TokenContent | null;

export interface ChunkSizes {
  /** Lines a chunk holds at least (it grows to reach a safe end). */
  readonly lines: number;
  /** Lines looked at past a chunk's end to see that no token runs across; doubled while one does. */
  readonly ahead: number;
}

export const CHUNK_SIZES: ChunkSizes = { lines: 32, ahead: 128 };
/** Chunks coloured from one scan where nothing earlier can be taken back. */
const BATCH = 8;

interface Chunk {
  /** Characters of the text the chunk covers; it ends just after a line feed, unless it is the last. */
  readonly length: number;
  /** Characters past its end that its boundary was judged on. */
  readonly ahead: number;
  /** One piece of HTML per line. */
  readonly lines: readonly string[];
}

/** The offset after `count` more line feeds from `from`, or the text's end. */
function afterLines(text: string, from: number, count: number): number {
  let at = from;
  for (let left = count; left > 0; left--) {
    const next = text.indexOf('\n', at);
    if (next === -1) return text.length;
    at = next + 1;
  }
  return at;
}

function lengthOf(item: string | ColourToken): number {
  return typeof item === 'string' ? item.length : item.length;
}

/** The top-level items of the tokens, as a list. */
function itemsOf(tokens: TokenContent): readonly (string | ColourToken)[] {
  if (typeof tokens === 'string') return [tokens];
  return Array.isArray(tokens) ? (tokens as readonly (string | ColourToken)[]) : [tokens as ColourToken];
}

/**
 * Cuts the scanned text's tokens into chunks: each ends at the first line start, at least `lines` lines on, where no
 * token runs across and `ahead` more lines were scanned after it (or the scan reached the text's end), at most
 * `count` of them. Plain text is cut where needed.
 */
function cut(
  text: string,
  items: readonly (string | ColourToken)[],
  lines: number,
  ahead: number,
  last: boolean,
  count: number,
): { end: number; items: (string | ColourToken)[] }[] {
  const chunks: { end: number; items: (string | ColourToken)[] }[] = [];
  let current: (string | ColourToken)[] = [];
  let chunkStart = 0;
  let target = afterLines(text, 0, lines);
  /** Closes a chunk at `end` when what follows it was scanned far enough; false ends the cutting. */
  const close = (end: number): boolean => {
    if (!last && afterLines(text, end, ahead) >= text.length) return false;
    chunks.push({ end, items: current });
    current = [];
    chunkStart = end;
    target = afterLines(text, end, lines);
    return chunks.length < count && target < text.length;
  };
  let at = 0;
  for (const item of items) {
    if (at >= target && at > chunkStart && text[at - 1] === '\n' && !close(at)) return chunks;
    let piece = item;
    let pieceAt = at;
    // Plain text may hold several chunk ends.
    while (typeof piece === 'string' && pieceAt + piece.length > target) {
      const lineEnd = text.indexOf('\n', Math.max(pieceAt, target - 1));
      if (lineEnd === -1 || lineEnd + 1 > pieceAt + piece.length) break;
      const split = lineEnd + 1 - pieceAt;
      current.push(piece.slice(0, split));
      piece = piece.slice(split);
      pieceAt = lineEnd + 1;
      if (!close(pieceAt)) return chunks;
    }
    if (typeof piece !== 'string' || piece !== '') current.push(piece);
    at += lengthOf(item);
  }
  return chunks;
}

export class ChunkedColouring {
  #text = '';
  /** The chunks coloured so far, from the start of the text, one after the other. */
  #chain: Chunk[] = [];
  /** Chunks of an earlier text further down, still right where they now start: taken back once reached. */
  #rest: { start: number; chunk: Chunk }[] = [];
  /** Until the panel says, the first lines a view shows. */
  #wanted = { from: 0, to: 120 };

  constructor(
    readonly language: string,
    private readonly tokenize: Tokenize,
    private readonly sizes: ChunkSizes = CHUNK_SIZES,
  ) {}

  /** Takes the new text: the chunks before the change stay, those after it wait to be taken back. */
  update(text: string): void {
    const old = this.#text;
    if (text === old) return;
    const shortest = Math.min(old.length, text.length);
    let prefix = 0;
    while (prefix < shortest && old.charCodeAt(prefix) === text.charCodeAt(prefix)) prefix++;
    let suffix = 0;
    while (
      suffix < shortest - prefix &&
      old.charCodeAt(old.length - 1 - suffix) === text.charCodeAt(text.length - 1 - suffix)
    ) {
      suffix++;
    }
    const shift = text.length - old.length;
    const known: { start: number; chunk: Chunk }[] = [];
    let start = 0;
    for (const chunk of this.#chain) {
      known.push({ start, chunk });
      start += chunk.length;
    }
    known.push(...this.#rest);
    const kept: Chunk[] = [];
    let end = 0;
    for (const { start: at, chunk } of known) {
      // A chunk stays only while neither its text nor what its end was judged on reaches the change.
      if (at !== end || at + chunk.length + chunk.ahead >= prefix) break;
      kept.push(chunk);
      end += chunk.length;
    }
    this.#chain = kept;
    // Past the change the text is the old one moved by the shift: chunks that start there still hold.
    this.#rest = known
      .filter(({ start: at }) => at >= old.length - suffix && at > end)
      .map(({ start: at, chunk }) => ({ start: at + shift, chunk }));
    this.#text = text;
  }

  /** The lines the panel shows next; an edit colours them at once. */
  want(from: number, to: number): void {
    this.#wanted = { from, to };
  }

  /** Colours what the last window asked for needs. */
  prepare(): void {
    this.#reach(this.#wanted.to);
  }

  /** The HTML of lines `from` to `to` (exclusive, from 0), colouring the chunks they need. */
  lines(from: number, to: number): string[] {
    this.#reach(to);
    const out: string[] = [];
    let first = 0;
    for (const chunk of this.#chain) {
      const next = first + chunk.lines.length;
      if (next > from && first < to) {
        out.push(...chunk.lines.slice(Math.max(0, from - first), Math.max(0, to - first)));
      }
      if (next >= to) break;
      first = next;
    }
    return out;
  }

  /** Colours chunks until line `to` is covered or the text ends. */
  #reach(to: number): void {
    let lines = 0;
    let start = 0;
    for (const chunk of this.#chain) {
      lines += chunk.lines.length;
      start += chunk.length;
    }
    while (lines < to && (start < this.#text.length || this.#chain.length === 0)) {
      const taken = this.#taken(start);
      const chunks = taken === null ? this.#colourFrom(start) : [taken];
      for (const chunk of chunks) {
        this.#chain.push(chunk);
        lines += chunk.lines.length;
        start += chunk.length;
      }
      if (chunks.at(-1)!.length === 0) break;
    }
  }

  /** An earlier chunk that starts here, if any; those passed by are dropped. */
  #taken(start: number): Chunk | null {
    while (this.#rest.length > 0 && this.#rest[0].start < start) this.#rest.shift();
    if (this.#rest[0]?.start !== start) return null;
    return this.#rest.shift()!.chunk;
  }

  /** About how many chunks lie between the two offsets, and one more: re-coloured from one scan after an edit. */
  #chunksUntil(start: number, end: number): number {
    let lines = 0;
    for (let at = this.#text.indexOf('\n', start); at !== -1 && at < end; at = this.#text.indexOf('\n', at + 1)) lines++;
    return Math.min(BATCH, Math.floor(lines / this.sizes.lines) + 1);
  }

  /**
   * Colours chunks from `start` out of one scan: a batch where nothing coloured earlier lies ahead, else as many as
   * reach the next earlier chunk, which may then be taken back.
   */
  #colourFrom(start: number): Chunk[] {
    const text = this.#text;
    const count = this.#rest.length > 0 ? this.#chunksUntil(start, this.#rest[0].start) : BATCH;
    const least = afterLines(text, start, this.sizes.lines * count);
    for (let ahead = this.sizes.ahead; ; ahead *= 2) {
      // One line more than looked ahead: a boundary needs that many whole lines after it.
      const scanEnd = afterLines(text, least, ahead + 1);
      const scanned = text.slice(start, scanEnd);
      const items = itemsOf(this.tokenize(scanned, this.language) ?? scanned);
      const last = scanEnd >= text.length;
      const chunks = cut(scanned, items, this.sizes.lines, this.sizes.ahead, last, count);
      if (chunks.length > 0) {
        let from = 0;
        return chunks.map(({ end, items: part }) => {
          const lines = tokenLines(part);
          lines.pop();
          // What this boundary was judged on: the lines scanned after it.
          const judged = Math.min(afterLines(scanned, end, this.sizes.ahead), scanned.length) - end;
          const chunk = { length: end - from, ahead: judged, lines };
          from = end;
          return chunk;
        });
      }
      if (last) return [{ length: scanned.length, ahead: 0, lines: tokenLines(items) }];
    }
  }
}

// Syntax colouring of a preview text, with the limits that keep a large file from freezing the page: none above
// 200,000 characters, and a text over 20,000 characters whose colouring took longer than 40 ms is not coloured again.
// The text is coloured by chunks as far as the panel shows it (colour-chunks.ts), so what is timed is the work one
// load or one edit costs.
import { ChunkedColouring, type Tokenize } from './colour-chunks';

export const COLOUR_MAX_CHARS = 200_000;
export const COLOUR_TIMED_CHARS = 20_000;
export const COLOUR_BUDGET_MS = 40;
/** Characters coloured before the clock starts on a new document. */
const WARM_UP_CHARS = 2000;

export type { Tokenize } from './colour-chunks';

/** The colouring to draw, or why there is none: `drop` clears the document's language for good. */
export interface Colouring {
  readonly colouring: ChunkedColouring | null;
  readonly drop: boolean;
}

/**
 * Colours the text where the panel last looked (the same document's colouring is carried on, so only what changed
 * is coloured again); `now` is the clock that times it (milliseconds).
 */
export function colour(
  text: string,
  language: string | null,
  tokenize: Tokenize | null,
  now: () => number,
  previous: ChunkedColouring | null = null,
): Colouring {
  if (language === null || tokenize === null || text.length > COLOUR_MAX_CHARS) return { colouring: null, drop: false };
  const colouring = previous?.language === language ? previous : new ChunkedColouring(language, tokenize);
  // A short piece first, untimed: the grammar's expressions are compiled on their first use, once per page.
  if (colouring !== previous && tokenize(text.slice(0, WARM_UP_CHARS), language) === null) {
    return { colouring: null, drop: false };
  }
  const timed = text.length > COLOUR_TIMED_CHARS;
  const started = timed ? now() : 0;
  colouring.update(text);
  colouring.prepare();
  if (timed && now() - started > COLOUR_BUDGET_MS) return { colouring: null, drop: true };
  return { colouring, drop: false };
}

let loading: Promise<Tokenize> | null = null;

/** The highlighter, loaded once on first need; a failed load is tried again next time. */
export function loadHighlighter(): Promise<Tokenize> {
  loading ??= import('./prism-grammars').then(
    (module) => module.tokenize as Tokenize,
    (error: unknown) => {
      loading = null;
      throw error;
    },
  );
  return loading;
}

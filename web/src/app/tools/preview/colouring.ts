// Syntax colouring of a preview text, with the limits that keep a large file from freezing the page: none above
// 200,000 characters, and a text over 20,000 characters whose colouring took longer than 40 ms is not coloured again.

export const COLOUR_MAX_CHARS = 200_000;
export const COLOUR_TIMED_CHARS = 20_000;
export const COLOUR_BUDGET_MS = 40;

export type Highlight = (text: string, language: string) => string | null;

/** The coloured copy, or why there is none: `drop` clears the document's language for good. */
export interface Colouring {
  readonly html: string | null;
  readonly drop: boolean;
}

/** Colours the text; `now` is the clock that times it (milliseconds). */
export function colour(text: string, language: string | null, highlight: Highlight | null, now: () => number): Colouring {
  if (language === null || highlight === null || text.length > COLOUR_MAX_CHARS) return { html: null, drop: false };
  const timed = text.length > COLOUR_TIMED_CHARS;
  const started = timed ? now() : 0;
  const html = highlight(text, language);
  if (timed && now() - started > COLOUR_BUDGET_MS) return { html: null, drop: true };
  if (html === null) return { html: null, drop: false };
  // The layer would drop a last empty line: one space keeps it as tall as the editor's text.
  return { html: text.endsWith('\n') ? `${html} ` : html, drop: false };
}

let loading: Promise<Highlight> | null = null;

/** The highlighter, loaded once on first need; a failed load is tried again next time. */
export function loadHighlighter(): Promise<Highlight> {
  loading ??= import('./prism-grammars').then(
    (module) => module.highlight,
    (error: unknown) => {
      loading = null;
      throw error;
    },
  );
  return loading;
}

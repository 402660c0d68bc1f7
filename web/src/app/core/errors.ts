// Turning a rejected call's text into what the page shows.

/** Finds a dictionary text by its dotted key ("errors.mkdir"); undefined when the dictionary lacks it. */
export type TextLookup = (key: string) => string | undefined;

// The code and the optional detail must reach the very end; the detail may span lines.
const CODED_ERROR = /^VELMAR_ERR:([a-z_]+)(?:\u001f([\s\S]*))?$/;

/** A refusal for lack of rights: the back end wraps this code around the text it would otherwise have sent. */
export const DENIAL_CODE = 'permission_denied';

/** The text a rejected call carried, exactly as the back end sent it. */
export function rawText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  if (typeof error === 'object' && error !== null && typeof (error as { message?: unknown }).message === 'string') {
    return (error as { message: string }).message;
  }
  return String(error);
}

/** The text of a failure for the journal and messages: a refusal's rights mark is taken off, the rest kept. */
export function textOf(error: unknown): string {
  const text = rawText(error);
  const coded = CODED_ERROR.exec(text);
  return coded && coded[1] === DENIAL_CODE && coded[2] ? coded[2] : text;
}

/** Where the label meets the detail: the language's own. */
const DETAIL_JOIN_KEY = 'errorDetailJoin';

/**
 * The text to show for a failure: a coded back-end error ("VELMAR_ERR:" + code + optional U+001F + detail) becomes
 * the dictionary's `errors.<code>` label, followed by the language's joiner (" : " in French, ": " in English) and
 * the detail; any other text is shown unchanged.
 */
export function errorText(error: unknown, lookup: TextLookup): string {
  const text = rawText(error);
  const coded = CODED_ERROR.exec(text);
  if (!coded) return text;

  const code = coded[1];
  const detail = coded[2] ?? '';
  // The mark only tells the page a privileged retry may help; the failure is shown as it is.
  if (code === DENIAL_CODE && detail !== '') return errorText(detail, lookup);
  const label = lookup(`errors.${code}`);
  if (label !== undefined) return detail !== '' ? `${label}${lookup(DETAIL_JOIN_KEY) ?? ' : '}${detail}` : label;
  return detail !== '' ? detail : text;
}

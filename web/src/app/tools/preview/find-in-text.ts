// Find in a preview text: every match of a plain or regular-expression query (at most 2000, never an empty one),
// and the layer that marks them under the editor's text.

export const FIND_MAX_MATCHES = 2000;

export interface FindMatch {
  readonly start: number;
  readonly end: number;
  /** 1 for the first line. */
  readonly line: number;
}

export interface FindResult {
  readonly matches: readonly FindMatch[];
  readonly capped: boolean;
  /** The query is not a valid regular expression. */
  readonly invalid: boolean;
}

const NOTHING: FindResult = { matches: [], capped: false, invalid: false };

export function findInText(content: string, query: string, regex: boolean, caseSensitive: boolean): FindResult {
  if (query === '') return NOTHING;
  const ranges: { start: number; end: number }[] = [];
  if (regex) {
    let expression: RegExp;
    try {
      expression = new RegExp(query, caseSensitive ? 'g' : 'gi');
    } catch {
      return { ...NOTHING, invalid: true };
    }
    for (let found = expression.exec(content); found !== null; found = expression.exec(content)) {
      if (found[0] === '') {
        expression.lastIndex = found.index + 1;
        continue;
      }
      ranges.push({ start: found.index, end: found.index + found[0].length });
      if (ranges.length === FIND_MAX_MATCHES) break;
    }
  } else {
    const haystack = caseSensitive ? content : content.toLowerCase();
    const needle = caseSensitive ? query : query.toLowerCase();
    for (let at = haystack.indexOf(needle); at !== -1; at = haystack.indexOf(needle, at + needle.length)) {
      ranges.push({ start: at, end: at + needle.length });
      if (ranges.length === FIND_MAX_MATCHES) break;
    }
  }
  // Line numbers in one pass over the text, the matches being in order.
  let line = 1;
  let counted = 0;
  const matches = ranges.map((range) => {
    for (let at = content.indexOf('\n', counted); at !== -1 && at < range.start; at = content.indexOf('\n', at + 1)) {
      line++;
      counted = at + 1;
    }
    return { ...range, line };
  });
  return { matches, capped: matches.length === FIND_MAX_MATCHES, invalid: false };
}

export function escapeHtml(text: string): string {
  return text.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;');
}

/** The text escaped, each match in a mark of class "occ", the current one also "occ--now". */
export function findLayerHtml(content: string, matches: readonly FindMatch[], current: number): string {
  let html = '';
  let from = 0;
  matches.forEach((match, index) => {
    const now = index === current ? ' occ--now' : '';
    html += `${escapeHtml(content.slice(from, match.start))}<mark class="occ${now}">${escapeHtml(content.slice(match.start, match.end))}</mark>`;
    from = match.end;
  });
  html += escapeHtml(content.slice(from));
  return content.endsWith('\n') ? `${html} ` : html;
}

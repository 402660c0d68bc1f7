// Explains a regular expression of the page's syntax in plain words, for a filter of file names: a sentence, up to
// three names it matches, a legend of the symbols it uses, or the first syntax error and where it is. Every word
// comes from the dictionaries' `tools.explainer` section, through the `t` given.
import type { TextParams } from '../../core/i18n/dictionary';

export type ExplainText = (key: string, params?: TextParams) => string;

export interface PatternExplanation {
  readonly plain: string;
  readonly samples: readonly string[];
  readonly legend: readonly { readonly symbol: string; readonly meaning: string }[];
  /** `index` is 0-based, −1 when the engine does not say where. */
  readonly error: { readonly message: string; readonly index: number } | null;
}

const CLASSES: Record<string, string> = {
  d: 'digit',
  D: 'notDigit',
  w: 'word',
  W: 'notWord',
  s: 'space',
  S: 'notSpace',
  b: 'boundary',
};
const CLASS_SAMPLES: Record<string, string> = { d: '7', D: 'x', w: 'a', W: '-', s: ' ', S: 'a', b: '' };
const NEGATED_SAMPLES = ['a', 'x', 'z', '0', '-', '_'];

interface Quantifier {
  /** As written, without a trailing lazy "?". */
  readonly symbol: string;
  readonly kind: '?' | '*' | '+' | 'n' | 'n,' | 'n,m';
  readonly n: number;
  readonly m: number;
  readonly end: number;
}

function quantifierAt(text: string, at: number): Quantifier | null {
  const c = text[at];
  let found: Omit<Quantifier, 'end'> & { length: number };
  if (c === '?' || c === '*' || c === '+') {
    found = { symbol: c, kind: c, n: 0, m: 0, length: 1 };
  } else if (c === '{') {
    const braces = /^\{(\d+)(,(\d*))?\}/.exec(text.slice(at));
    if (!braces) return null;
    const kind = braces[2] === undefined ? 'n' : braces[3] === '' ? 'n,' : 'n,m';
    found = { symbol: braces[0], kind, n: Number(braces[1]), m: Number(braces[3] ?? 0), length: braces[0].length };
  } else {
    return null;
  }
  let end = at + found.length;
  if (text[end] === '?') end++;
  return { symbol: found.symbol, kind: found.kind, n: found.n, m: found.m, end };
}

/** The closing "]" of the bracket opened at `at`, skipping escapes; −1 when none. */
function bracketEnd(text: string, at: number): number {
  for (let i = at + 1; i < text.length; i++) {
    if (text[i] === '\\') i++;
    else if (text[i] === ']') return i;
  }
  return -1;
}

/** The ")" matching the "(" at `at`, by depth, skipping escapes; −1 when none. */
function groupEnd(text: string, at: number): number {
  let depth = 0;
  for (let i = at; i < text.length; i++) {
    if (text[i] === '\\') i++;
    else if (text[i] === '(') depth++;
    else if (text[i] === ')' && --depth === 0) return i;
  }
  return -1;
}

/** The alternatives: the text cut on "|" outside brackets and parentheses. */
function alternatives(text: string): string[] {
  const parts: string[] = [];
  let depth = 0;
  let inBracket = false;
  let from = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '\\') i++;
    else if (inBracket) inBracket = c !== ']';
    else if (c === '[') inBracket = true;
    else if (c === '(') depth++;
    else if (c === ')') depth--;
    else if (c === '|' && depth === 0) {
      parts.push(text.slice(from, i));
      from = i + 1;
    }
  }
  parts.push(text.slice(from));
  return parts;
}

function syntaxError(pattern: string, t: ExplainText): PatternExplanation['error'] {
  const open: number[] = [];
  let bracketAt = -1;
  for (let i = 0; i < pattern.length; i++) {
    const c = pattern[i];
    if (c === '\\') {
      if (i === pattern.length - 1) return { message: t('tools.explainer.finalBackslash'), index: i };
      i++;
    } else if (bracketAt !== -1) {
      if (c === ']') bracketAt = -1;
    } else if (c === '[') {
      bracketAt = i;
    } else if (c === '(') {
      open.push(i);
    } else if (c === ')') {
      if (open.pop() === undefined) return { message: t('tools.explainer.closedNeverOpened', { n: i + 1 }), index: i };
    } else if (i === 0 && (c === '*' || c === '+' || c === '?')) {
      return { message: t('tools.explainer.nothingToRepeat', { what: c }), index: 0 };
    }
  }
  if (bracketAt !== -1)
    return { message: t('tools.explainer.bracketNeverClosed', { n: bracketAt + 1 }), index: bracketAt };
  const last = open.at(-1);
  if (last !== undefined) return { message: t('tools.explainer.groupNeverClosed', { n: last + 1 }), index: last };
  try {
    new RegExp(pattern);
  } catch (failure) {
    const said = failure instanceof Error ? failure.message : '';
    const message = said.replace(/^invalid regular expression:(?:\s*\/.*\/[a-z]*:)?\s*/i, '');
    return { message: message === '' ? t('tools.patterns.invalid') : message, index: -1 };
  }
  return null;
}

class Reader {
  readonly legend = new Map<string, string>();

  constructor(private readonly t: ExplainText) {}

  note(symbol: string, meaning: string): void {
    if (!this.legend.has(symbol)) this.legend.set(symbol, meaning);
  }

  word(key: string, params?: TextParams): string {
    return this.t(`tools.explainer.${key}`, params);
  }

  /** The alternatives of a text, each described, joined by `joiner`. */
  described(text: string, joiner: string): string {
    const parts = alternatives(text);
    if (parts.length > 1) this.note('(a|b)', this.word('either'));
    return parts.map((part) => this.alternative(part)).join(joiner);
  }

  alternative(text: string): string {
    const items: string[] = [];
    let run = '';
    const flush = () => {
      if (run !== '') items.push(this.word('quoted', { what: run }));
      run = '';
    };
    let i = 0;
    while (i < text.length) {
      const c = text[i];
      if ((c === '^' && i === 0) || (c === '$' && i === text.length - 1)) {
        this.note('^ $', this.word('wholeName'));
        i++;
        continue;
      }
      let item: string;
      let next: number;
      let group = false;
      if (c === '\\' && i + 1 < text.length) {
        const escaped = text[i + 1];
        next = i + 2;
        if (CLASSES[escaped]) {
          item = this.word(CLASSES[escaped]);
          this.note(`\\${escaped}`, item);
        } else {
          this.note(`\\${escaped}`, this.word('theCharacter', { what: escaped }));
          if (!quantifierAt(text, next)) {
            run += escaped;
            i = next;
            continue;
          }
          item = this.word('quoted', { what: escaped });
        }
      } else if (c === '[') {
        const end = bracketEnd(text, i);
        if (end === -1) break;
        const body = text.slice(i + 1, end);
        const negated = body.startsWith('^');
        const content = (negated ? body.slice(1) : body).replace(/\\(.)/g, '$1');
        item = this.word(negated ? 'noneOf' : 'oneOf', { list: content });
        this.note('[…]', this.word(negated ? 'noneOfThese' : 'oneOfThese'));
        next = end + 1;
      } else if (c === '(') {
        const end = groupEnd(text, i);
        if (end === -1) break;
        let inside = text.slice(i + 1, end);
        if (inside.startsWith('?:')) inside = inside.slice(2);
        item = this.described(inside, this.word('or'));
        if (item === '') item = this.word('aGroup');
        group = true;
        next = end + 1;
      } else if (c === '.') {
        item = this.word('anyCharacter');
        this.note('.', item);
        next = i + 1;
      } else {
        next = i + 1;
        if (!quantifierAt(text, next)) {
          run += c;
          i = next;
          continue;
        }
        item = this.word('quoted', { what: c });
      }
      flush();
      const quantifier = quantifierAt(text, next);
      if (quantifier) {
        if (group && item.includes(this.word('then'))) item = `(${item})`;
        item = this.quantified(item, quantifier);
        next = quantifier.end;
      }
      items.push(item);
      i = next;
    }
    flush();
    return items.join(this.word('then'));
  }

  quantified(text: string, q: Quantifier): string {
    const { n, m } = q;
    const [phrase, meaning] = {
      '?': ['optional', 'zeroOrOnce'],
      '*': ['zeroOrMore', 'zeroOrMoreTimes'],
      '+': ['oneOrMore', 'oneOrMoreTimes'],
      n: ['times', 'exactlyTimes'],
      'n,': ['atLeast', 'timesOrMore'],
      'n,m': ['fromTo', 'betweenTimes'],
    }[q.kind];
    this.note(q.symbol, this.word(`legend.${meaning}`, { n, min: n, max: m }));
    return this.word(phrase, { what: text, n, min: n, max: m });
  }
}

/** One sample text for variant v (0, 1 or 2), built piece by piece from the pattern. */
function sample(text: string, v: number): string {
  const parts = alternatives(text);
  if (parts.length > 1) return sample(parts[v % parts.length], v);
  let out = '';
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    let piece: string;
    let next = i + 1;
    if (c === '^' || c === '$') {
      i++;
      continue;
    }
    if (c === '\\' && i + 1 < text.length) {
      const escaped = text[i + 1];
      piece = CLASS_SAMPLES[escaped] ?? escaped;
      next = i + 2;
    } else if (c === '[') {
      const end = bracketEnd(text, i);
      if (end === -1) return out;
      const body = text.slice(i + 1, end);
      if (body.startsWith('^')) {
        piece = NEGATED_SAMPLES.find((candidate) => !body.slice(1).includes(candidate)) ?? 'x';
      } else if (body[1] === '-' && body.length > 2) {
        piece = body[0];
      } else {
        piece = (body[0] === '\\' ? body[1] : body[0]) ?? 'x';
      }
      next = end + 1;
    } else if (c === '(') {
      const end = groupEnd(text, i);
      if (end === -1) return out;
      let inside = text.slice(i + 1, end);
      if (inside.startsWith('?:')) inside = inside.slice(2);
      const choices = alternatives(inside);
      piece = sample(choices[v % choices.length], v);
      next = end + 1;
    } else {
      piece = c === '.' ? 'x' : c;
    }
    const quantifier = quantifierAt(text, next);
    if (quantifier) {
      if (quantifier.kind === '?' || quantifier.kind === '*') piece = v === 0 ? '' : piece;
      else if (quantifier.kind === '+') piece = v === 0 ? piece : piece + piece;
      else piece = piece.repeat(Number.isFinite(quantifier.n) ? Math.min(quantifier.n, 8) : 1);
      next = quantifier.end;
    }
    out += piece;
    i = next;
  }
  return out;
}

export function explainPattern(pattern: string, t: ExplainText): PatternExplanation {
  const empty = { plain: '', samples: [], legend: [], error: null };
  if (pattern === '') return empty;
  const error = syntaxError(pattern, t);
  if (error) return { ...empty, error };
  const reader = new Reader(t);
  const description = reader.described(pattern, reader.word('orElse'));
  const whole = pattern.startsWith('^') && pattern.endsWith('$');
  const plain = reader.word(whole ? 'exactly' : 'contains', { what: description });
  const expression = new RegExp(pattern);
  const samples: string[] = [];
  for (let v = 0; v < 3; v++) {
    const text = sample(pattern, v);
    if (text !== '' && !samples.includes(text) && expression.test(text)) samples.push(text);
  }
  const legend = [...reader.legend].map(([symbol, meaning]) => ({ symbol, meaning }));
  return { plain, samples, legend, error: null };
}

// The user writes patterns in the page's own regular-expression syntax; the server's grep reads POSIX extended
// ones. This checks a pattern, names what the server would not understand, and converts what it can.

/** A construction the server's grep would not understand; its name is the dictionary's `tools.patterns.<id>`. */
export type Construct =
  | 'lookahead'
  | 'negativeLookahead'
  | 'lookbehind'
  | 'negativeLookbehind'
  | 'namedGroup'
  | 'lazyQuantifier'
  | 'backReference'
  | 'anchor'
  | 'negatedClassInBrackets'
  | 'noPosixClass';

export interface PatternCheck {
  valid: boolean;
  /** The engine's own words, or null when it gave none (the dictionary's `tools.patterns.invalid` then). */
  error: string | null;
  notPortable: Construct[];
  posix: string | null;
}

/** The constructions' names in the user's language, joined as a list. */
export function constructNames(t: (key: string) => string, constructs: readonly Construct[]): string[] {
  return constructs.map((construct) => t(`tools.patterns.${construct}`));
}

const ESCAPES: Record<string, string> = {
  d: '[0-9]',
  D: '[^0-9]',
  w: '[_[:alnum:]]',
  W: '[^_[:alnum:]]',
  s: '[[:space:]]',
  S: '[^[:space:]]',
};

const SKELETON_TESTS: [RegExp, Construct][] = [
  [/\(\?=/, 'lookahead'],
  [/\(\?!/, 'negativeLookahead'],
  [/\(\?<=/, 'lookbehind'],
  [/\(\?<!/, 'negativeLookbehind'],
  [/\(\?<[A-Za-z]/, 'namedGroup'],
  [/[*+?}]\?/, 'lazyQuantifier'],
];

export function checkPattern(pattern: string): PatternCheck {
  if (pattern === '') return { valid: true, error: null, notPortable: [], posix: '' };
  try {
    new RegExp(pattern);
  } catch (failure) {
    return {
      valid: false,
      error: engineErrorText(failure instanceof Error ? failure.message : ''),
      notPortable: [],
      posix: null,
    };
  }
  const { skeleton, found } = skeletonOf(pattern);
  const notPortable = SKELETON_TESTS.filter(([test]) => test.test(skeleton)).map(([, construct]) => construct);
  for (const construct of found) {
    if (!notPortable.includes(construct)) notPortable.push(construct);
  }
  if (notPortable.length > 0) return { valid: true, error: null, notPortable, posix: null };
  const posix = toPosix(pattern);
  if (posix === null) return { valid: true, error: null, notPortable: ['noPosixClass'], posix: null };
  return { valid: true, error: null, notPortable: [], posix };
}

// A backslash before each character that means something in a pattern.
export function escapePattern(text: string): string {
  return text.replace(/[.[\]{}()*+?^$|\\]/g, '\\$&');
}

// JavaScriptCore says "Invalid regular expression: missing )", V8 adds "/(/: " before its own words.
export function engineErrorText(message: string): string | null {
  if (!message) return null;
  return message.replace(/^invalid regular expression:(?:\s*\/.*\/[a-z]*:)?\s*/i, '').toLowerCase();
}

// Escapes and bracket expressions become "0", so the tests of the table see only the rest.
function skeletonOf(pattern: string): { skeleton: string; found: Construct[] } {
  let skeleton = '';
  const found: Construct[] = [];
  const note = (construct: Construct): void => {
    if (!found.includes(construct)) found.push(construct);
  };
  let inBrackets = false;
  for (let i = 0; i < pattern.length; i++) {
    const c = pattern[i];
    if (c === '\\' && i + 1 < pattern.length) {
      const next = pattern[++i];
      if (inBrackets) {
        if ('DWS'.includes(next)) note('negatedClassInBrackets');
      } else {
        if (next >= '1' && next <= '9') note('backReference');
        if ('AzZ'.includes(next)) note('anchor');
        skeleton += '0';
      }
    } else if (inBrackets) {
      if (c === ']') {
        inBrackets = false;
        skeleton += '0';
      }
    } else if (c === '[') {
      inBrackets = true;
    } else {
      skeleton += c;
    }
  }
  return { skeleton, found };
}

function toPosix(pattern: string): string | null {
  let out = '';
  for (let i = 0; i < pattern.length; i++) {
    const c = pattern[i];
    if (c === '\\' && i + 1 < pattern.length) {
      const next = pattern[++i];
      out += ESCAPES[next] ?? '\\' + next;
    } else if (pattern.startsWith('(?:', i)) {
      out += '(';
      i += 2;
    } else if (c === '[') {
      let end = i + 1;
      while (end < pattern.length && pattern[end] !== ']') end += pattern[end] === '\\' ? 2 : 1;
      if (end >= pattern.length) return null;
      let body = pattern.slice(i + 1, end);
      const negated = body.startsWith('^');
      if (negated) body = body.slice(1);
      const bracket = convertBracket(body, negated);
      if (bracket === null) return null;
      out += bracket;
      i = end;
    } else {
      out += c;
    }
  }
  return out;
}

const BRACKET_ESCAPES: Record<string, string> = { n: '\n', t: '\t', r: '\r', f: '\f', v: '\v' };
const BRACKET_RANGES: Record<string, string> = { d: '0-9', w: '[:alnum:]_', s: '[:space:]' };

function convertBracket(body: string, negated: boolean): string | null {
  // A range built with an escape has no POSIX form.
  if (/\\.-|-\\/.test(body)) return null;
  const ranges: string[] = [];
  const singles: string[] = [];
  for (let i = 0; i < body.length; i++) {
    const c = body[i];
    if (c === '\\') {
      if (i + 1 >= body.length) return null;
      const next = body[++i];
      if ('DWSb'.includes(next)) return null;
      if (BRACKET_RANGES[next]) ranges.push(BRACKET_RANGES[next]);
      else singles.push(BRACKET_ESCAPES[next] ?? next);
    } else if (body[i + 1] === '-' && i + 2 < body.length && body[i + 2] !== '\\') {
      ranges.push(body.slice(i, i + 3));
      i += 2;
    } else {
      singles.push(c);
    }
  }
  const distinct = [...new Set(singles)];
  if (!negated && ranges.length === 0 && distinct.length === 1) {
    const only = distinct[0];
    return /[A-Za-z0-9]/.test(only) ? only : '\\' + only;
  }
  const others = distinct.filter((c) => c !== ']' && c !== '^' && c !== '-');
  const built =
    (distinct.includes(']') ? ']' : '') +
    ranges.join('') +
    others.join('') +
    (distinct.includes('^') ? '^' : '') +
    (distinct.includes('-') ? '-' : '');
  if (built === '' || (!negated && built.startsWith('^'))) return null;
  return '[' + (negated ? '^' : '') + built + ']';
}

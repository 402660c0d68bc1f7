// Dictionaries are trees of sections whose leaves are texts; a key is the dotted path to a leaf.

export interface DictionaryTree {
  readonly [key: string]: string | DictionaryTree;
}

/** The shape of a dictionary with any texts at its leaves: the English one must match the French one exactly. */
export type SameShape<T> = { readonly [K in keyof T]: T[K] extends string ? string : SameShape<T[K]> };

export type FlatDictionary = ReadonlyMap<string, string>;

/** Every leaf under its dotted key. */
export function flatten(tree: DictionaryTree, prefix = '', into = new Map<string, string>()): Map<string, string> {
  for (const [name, value] of Object.entries(tree)) {
    const key = prefix === '' ? name : `${prefix}.${name}`;
    if (typeof value === 'string') into.set(key, value);
    else flatten(value, key, into);
  }
  return into;
}

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

/** The placeholder names of a text, sorted, each once. */
export function placeholdersOf(text: string): string[] {
  return [...new Set([...text.matchAll(PLACEHOLDER)].map((match) => match[1]))].sort();
}

export type TextParams = Readonly<Record<string, unknown>>;

/** Fills each `{name}` that params holds with its text form; the others stay as written. */
export function fillPlaceholders(text: string, params?: TextParams): string {
  if (!params) return text;
  return text.replace(PLACEHOLDER, (written, name: string) =>
    Object.prototype.hasOwnProperty.call(params, name) ? String(params[name]) : written,
  );
}

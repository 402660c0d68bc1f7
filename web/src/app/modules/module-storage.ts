// One module's storage: a JSON object under "velmar:mod:" + slug, read into an object without prototype so that a
// key such as "__proto__" stays a key. Written directly, not through PageStorage: the module gets the failure's text.
import { MAX_STORAGE_BYTES, STORAGE_FULL } from './module-gate';

export const MODULE_STORAGE_PREFIX = 'velmar:mod:';

export type ModuleStore = Record<string, unknown>;

export function readModuleStore(slug: string): ModuleStore {
  const store = Object.create(null) as ModuleStore;
  let parsed: unknown;
  try {
    parsed = JSON.parse(globalThis.localStorage?.getItem(MODULE_STORAGE_PREFIX + slug) ?? '{}');
  } catch {
    return store;
  }
  if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) return store;
  for (const key of Object.keys(parsed)) store[key] = (parsed as ModuleStore)[key];
  return store;
}

/** Stores the value under the key; throws the text of a full store or of the browser's refusal. */
export function writeModuleValue(slug: string, key: string, value: unknown): void {
  const store = readModuleStore(slug);
  store[key] = value === undefined ? null : value;
  const text = JSON.stringify(store);
  if (new TextEncoder().encode(text).length > MAX_STORAGE_BYTES) throw STORAGE_FULL;
  localStorage.setItem(MODULE_STORAGE_PREFIX + slug, text);
}

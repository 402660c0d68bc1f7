// The host's gate: what a module's worker says is never trusted. A request is looked up in a Map (an object
// lookup would find "toString" and "__proto__"), its permission comes from the catalogue's item only, and its
// params count as absent unless they are a plain object.

/** Wire method to the permission it needs; null: none. */
export const MODULE_METHODS: ReadonlyMap<string, string | null> = new Map<string, string | null>([
  ['commands.register', 'ui:command'],
  ['events.subscribe', 'events'],
  ['fs.remote.currentPath', 'remote:read'],
  ['fs.remote.currentEntries', 'remote:read'],
  ['fs.remote.list', 'remote:read'],
  ['fs.remote.mkdir', 'remote:write'],
  ['fs.remote.createFile', 'remote:write'],
  ['fs.remote.writeText', 'remote:write'],
  ['fs.remote.rename', 'remote:write'],
  ['fs.remote.remove', 'remote:write'],
  ['fs.local.list', 'local:read'],
  ['fs.local.readText', 'local:read'],
  ['sys.stats', 'system:read'],
  ['sys.diskUsage', 'system:read'],
  ['storage.get', 'storage'],
  ['storage.set', 'storage'],
  ['storage.keys', 'storage'],
  ['ui.render', 'ui:panel'],
  ['notify', null],
]);

/** Params larger than this (counted without serialising) are refused. */
export const MAX_PARAMS_BYTES = 4 * 1024 * 1024;
/** A module's storage may not grow past this: the origin's quota is shared with the settings. */
export const MAX_STORAGE_BYTES = 512 * 1024;
/** More messages than this within one second stop the module. */
export const MAX_MESSAGES_PER_SECOND = 1000;
/** This many requests waiting for their answer stop the module. */
export const PENDING_REQUESTS_LIMIT = 256;

export const UNKNOWN_METHOD = 'Méthode inconnue : ';
export const PERMISSION_REFUSED = 'Permission refusée : ';
export const REQUEST_TOO_LARGE = 'Requête de module trop volumineuse (max 4 Mio).';
export const STORAGE_FULL = 'Stockage du module plein (max 512 Kio).';

export type GateDecision =
  | { kind: 'ignore' }
  | { kind: 'refuse'; id: number; error: string }
  | { kind: 'run'; id: number; method: string; params: Record<string, unknown> };

function isPlainObject(value: unknown): value is Record<string, unknown> {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return false;
  const proto: unknown = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

/**
 * A rough size of a structured-clone value in bytes (two per UTF-16 unit, eight per number), walking it
 * without serialising and stopping as soon as `limit` is passed.
 */
export function sizeWithin(value: unknown, limit: number): number {
  let total = 0;
  const stack: unknown[] = [value];
  const seen = new Set<object>();
  while (stack.length > 0 && total <= limit) {
    const item = stack.pop();
    if (typeof item === 'string') {
      total += item.length * 2;
    } else if (typeof item === 'number' || typeof item === 'boolean' || typeof item === 'bigint') {
      total += 8;
    } else if (item !== null && typeof item === 'object') {
      if (seen.has(item)) continue;
      seen.add(item);
      if (ArrayBuffer.isView(item)) {
        total += item.byteLength;
      } else if (item instanceof ArrayBuffer) {
        total += item.byteLength;
      } else {
        for (const key of Object.keys(item)) {
          total += key.length * 2;
          stack.push((item as Record<string, unknown>)[key]);
        }
      }
    }
  }
  return total;
}

/** What the host does with one message of a worker whose catalogue item grants `granted`. */
export function screenMessage(message: unknown, granted: readonly string[]): GateDecision {
  if (!isPlainObject(message) || message['kind'] !== 'request') return { kind: 'ignore' };
  const id = message['id'];
  if (typeof id !== 'number' || !Number.isSafeInteger(id)) return { kind: 'ignore' };
  const method = message['method'];
  const name = typeof method === 'string' ? method : String(method);
  if (typeof method !== 'string' || !MODULE_METHODS.has(method)) {
    return { kind: 'refuse', id, error: UNKNOWN_METHOD + name };
  }
  const permission = MODULE_METHODS.get(method) ?? null;
  if (permission !== null && !granted.includes(permission)) {
    return { kind: 'refuse', id, error: PERMISSION_REFUSED + permission };
  }
  const raw = message['params'];
  if (!isPlainObject(raw)) return { kind: 'run', id, method, params: Object.create(null) as Record<string, unknown> };
  if (sizeWithin(raw, MAX_PARAMS_BYTES) > MAX_PARAMS_BYTES) return { kind: 'refuse', id, error: REQUEST_TOO_LARGE };
  // A copy without a prototype: a key "__proto__" stays a plain key.
  const params = Object.create(null) as Record<string, unknown>;
  for (const key of Object.keys(raw)) params[key] = raw[key];
  return { kind: 'run', id, method, params };
}

/** Counts one worker's messages per second and its pending requests; false means: stop the module. */
export class MessageBudget {
  private windowStart = -Infinity;
  private inWindow = 0;
  private pending = 0;

  constructor(private readonly now: () => number) {}

  /** One message arrived; a request also counts as pending until `answered`. */
  admit(isRequest: boolean): boolean {
    const now = this.now();
    if (now - this.windowStart >= 1000) {
      this.windowStart = now;
      this.inWindow = 0;
    }
    this.inWindow += 1;
    if (isRequest) this.pending += 1;
    return this.inWindow <= MAX_MESSAGES_PER_SECOND && this.pending < PENDING_REQUESTS_LIMIT;
  }

  answered(): void {
    if (this.pending > 0) this.pending -= 1;
  }
}

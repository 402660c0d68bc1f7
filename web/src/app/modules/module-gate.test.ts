import { describe, expect, it } from 'vitest';

import {
  MAX_MESSAGES_PER_SECOND,
  MessageBudget,
  MODULE_METHODS,
  PENDING_REQUESTS_LIMIT,
  REQUEST_TOO_LARGE,
  screenMessage,
} from './module-gate';

const request = (method: unknown, params?: unknown, id: unknown = 1) => ({ kind: 'request', id, method, params });

describe('the module gate', () => {
  it('decides every method, granted, missing, unknown and prototype names, as one table', () => {
    const rows: { message: unknown; granted: string[]; expected: unknown }[] = [];
    for (const [method, permission] of MODULE_METHODS) {
      rows.push({ message: request(method, { path: '/' }), granted: permission ? [permission] : [], expected: 'run' });
      if (permission) {
        const others = [...new Set([...MODULE_METHODS.values()])].filter((p): p is string => !!p && p !== permission);
        rows.push({ message: request(method), granted: others, expected: `Permission refusée : ${permission}` });
      }
    }
    for (const name of ['toString', '__proto__', 'constructor', 'hasOwnProperty', 'fs.remote', 'Notify', '']) {
      rows.push({ message: request(name), granted: ['storage', 'ui:panel'], expected: `Méthode inconnue : ${name}` });
    }
    rows.push({ message: request(42), granted: [], expected: 'Méthode inconnue : 42' });
    for (const message of [
      { kind: 'activate', granted: ['remote:write'] },
      { kind: 'response', id: 1, result: 1 },
      { kind: 'invoke', target: 'event:connected' },
      request('notify', {}, '1'),
      request('notify', {}, Number.NaN),
      request('notify', {}, 1.5),
      request('notify', {}, 2 ** 53),
      null,
      'request',
      [request('notify')],
    ]) {
      rows.push({ message, granted: [...new Set([...MODULE_METHODS.values()])].filter((p): p is string => !!p), expected: 'ignore' });
    }
    for (const row of rows) {
      const decision = screenMessage(row.message, row.granted);
      const seen = decision.kind === 'refuse' ? decision.error : decision.kind;
      expect(seen, JSON.stringify(row.message)).toBe(row.expected);
    }
  });

  it('counts params that are no plain object as absent and keeps a "__proto__" key a plain key', () => {
    for (const params of [[1, 2], 'text', 5, null, new Date(0), new Map([['a', 1]])]) {
      const decision = screenMessage(request('storage.get', params), ['storage']);
      expect(decision.kind).toBe('run');
      if (decision.kind === 'run') expect(Object.keys(decision.params)).toEqual([]);
    }
    const forged = JSON.parse('{"key":"__proto__","__proto__":{"polluted":true}}') as Record<string, unknown>;
    const decision = screenMessage(request('storage.set', forged), ['storage']);
    expect(decision.kind).toBe('run');
    if (decision.kind === 'run') {
      expect(Object.getPrototypeOf(decision.params)).toBeNull();
      expect(decision.params['key']).toBe('__proto__');
      expect(({} as Record<string, unknown>)['polluted']).toBeUndefined();
    }
  });

  it('refuses params over 4 MiB without serialising them', () => {
    const big = 'x'.repeat(2 * 1024 * 1024 + 1);
    expect(screenMessage(request('ui.render', { view: { text: big } }), ['ui:panel'])).toEqual({
      kind: 'refuse',
      id: 1,
      error: REQUEST_TOO_LARGE,
    });
    expect(screenMessage(request('ui.render', { view: { text: big.slice(0, 2 * 1024 * 1024 - 16) } }), ['ui:panel']).kind).toBe('run');
    const loop: Record<string, unknown> = {};
    loop['self'] = loop;
    expect(screenMessage(request('ui.render', { view: loop }), ['ui:panel']).kind).toBe('run');
  });

  it('stops a module past its message rate or its pending requests', () => {
    let now = 0;
    const flood = new MessageBudget(() => now);
    for (let i = 0; i < MAX_MESSAGES_PER_SECOND; i++) {
      expect(flood.admit(true)).toBe(true);
      flood.answered();
    }
    expect(flood.admit(true)).toBe(false);
    now = 1000;
    expect(flood.admit(false)).toBe(true);

    const waiting = new MessageBudget(() => now);
    for (let i = 1; i < PENDING_REQUESTS_LIMIT; i++) {
      now += 10;
      expect(waiting.admit(true)).toBe(true);
    }
    expect(waiting.admit(true)).toBe(false);
    waiting.answered();
    waiting.answered();
    expect(waiting.admit(true)).toBe(true);
  });
});

import { describe, expect, it } from 'vitest';
import { installFakeHost } from '../../../testing/fake-host';
import type { TransferRecord } from './transfer-record';
import { parseStoredTransfers, restoredAfterReload, transfersKey } from './transfer-storage';

const RECORD: TransferRecord = {
  id: 'a',
  name: 'a.bin',
  direction: 'download',
  transferred: 10,
  total: 40,
  status: 'active',
  error: 'old',
  connectionId: 'u@h:22#1',
  remotePath: '/srv/a.bin',
  localPath: '/home/u/a.bin',
  startedAt: 1000,
  speed: 99,
};

describe('transfersKey', () => {
  it.each<[string | undefined, string, string]>([
    [undefined, 's1', 'velmar:transfers'],
    ['main', 's2', 'velmar:transfers#s2'],
    ['w2', 's1', 'velmar:transfers::w2'],
    ['w2', 's3', 'velmar:transfers::w2#s3'],
  ])('window %s, tab %s → %s', (label, session, key) => {
    installFakeHost(() => null, label);
    expect(transfersKey(session)).toBe(key);
  });
});

describe('parseStoredTransfers', () => {
  it('reads records written before the source stamp existed, and keeps the stamp when present', () => {
    const stamped = { ...RECORD, id: 'b', sourceSize: 40, sourceMtime: 1700000000 };
    const { records, unreadable } = parseStoredTransfers(JSON.stringify([RECORD, stamped]));
    expect(unreadable).toBe(false);
    expect(records[0]).not.toHaveProperty('sourceSize');
    expect(records[1]).toMatchObject({ sourceSize: 40, sourceMtime: 1700000000 });
  });

  it.each<[string, string | null, number, boolean]>([
    ['nothing stored', null, 0, false],
    ['text that is no JSON', '{oops', 0, true],
    ['JSON that is no list', '{"id":"a"}', 0, true],
    ['a list with one bad record', JSON.stringify([RECORD, { id: 'x', status: 'flying' }]), 1, true],
  ])('%s', (_case, text, count, unreadable) => {
    const stored = parseStoredTransfers(text);
    expect(stored.records).toHaveLength(count);
    expect(stored.unreadable).toBe(unreadable);
  });
});

describe('restoredAfterReload', () => {
  it('brings waiting, running and interrupted transfers back interrupted, and drops the ended ones', () => {
    const statuses = ['queued', 'active', 'interrupted', 'done', 'error', 'cancelled'] as const;
    const restored = restoredAfterReload(statuses.map((status) => ({ ...RECORD, id: status, status })));
    expect(restored.map((record) => [record.id, record.status, record.error, record.speed])).toEqual([
      ['queued', 'interrupted', null, 0],
      ['active', 'interrupted', null, 0],
      ['interrupted', 'interrupted', null, 0],
    ]);
  });
});

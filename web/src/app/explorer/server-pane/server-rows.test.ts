import { describe, expect, it } from 'vitest';
import { permissionText } from '../../core/permission-text';
import type { ListingEntry } from '../../sessions/directory-listing';
import type { TransferRecord } from '../actions/transfer-queue';
import { busyDownloads, downloadStateOf, permissionTitle, rowsOf, type RowContext } from './server-rows';

const file = (name: string, extra: Partial<ListingEntry> = {}): ListingEntry => ({
  name,
  isDir: false,
  size: 10,
  ...extra,
});

function transfer(remotePath: string, status: TransferRecord['status'], direction: TransferRecord['direction']) {
  return {
    id: remotePath + status,
    name: remotePath,
    direction,
    transferred: 0,
    total: 0,
    status,
    error: null,
    connectionId: 'u@h:22#1',
    remotePath,
    localPath: '/tmp/x',
    startedAt: 0,
    speed: 0,
  } satisfies TransferRecord;
}

describe('permission texts', () => {
  it.each<[string, ListingEntry, string, string]>([
    [
      'set-user bits change the digits, not the letters',
      file('su', { mode: 0o4755, owner: 'root', group: 'wheel' }),
      '4755',
      '-rwxr-xr-x · root:wheel',
    ],
    ['a plain file', file('a', { mode: 0o644, owner: 'ana' }), '644', '-rw-r--r-- · ana'],
    ['a full st_mode with its type bits', file('b', { mode: 0o100600 }), '600', '-rw-------'],
    ['a sticky folder', { name: 'tmp', isDir: true, size: 0, mode: 0o1777 }, '1777', 'drwxrwxrwx'],
    ['no owner: the group alone is not shown', file('c', { mode: 0o7, group: 'g' }), '007', '-------rwx'],
    ['no mode at all', file('d', { owner: 'ana' }), '', ''],
  ])('%s', (_case, entry, text, title) => {
    expect(permissionText(entry.mode)).toBe(text);
    expect(permissionTitle(entry)).toBe(title);
  });
});

describe('rows', () => {
  const entries = ['a', 'b', 'c', 'd', 'e'].map((name) => file(name));
  const context = (selected: string[], more: Partial<RowContext> = {}): RowContext => ({
    selection: new Set(selected),
    cut: new Set(),
    pathOf: (name) => `/srv/${name}`,
    busy: new Set(),
    done: new Set(),
    ...more,
  });

  it('joins a run of selected rows into one block, and only the selected ones', () => {
    const rows = rowsOf(entries, 0, entries.length, context(['b', 'c', 'd']));
    expect(rows.map((row) => [row.entry.name, row.selected, row.joinUp, row.joinDown])).toEqual([
      ['a', false, false, false],
      ['b', true, false, true],
      ['c', true, true, true],
      ['d', true, true, false],
      ['e', false, false, false],
    ]);
  });

  it('looks past the drawn window for the neighbours of its first and last rows', () => {
    const rows = rowsOf(entries, 1, 3, context(['a', 'b', 'c', 'd']));
    expect(rows.map((row) => row.entry.name)).toEqual(['b', 'c']);
    expect(rows[0].joinUp).toBe(true);
    expect(rows[1].joinDown).toBe(true);
  });

  it('gives files their download state by remote path and folders none', () => {
    const mixed = [file('new.log'), file('big.iso'), file('plain'), { name: 'dir', isDir: true, size: 0 }];
    const rows = rowsOf(
      mixed,
      0,
      mixed.length,
      context([], { busy: new Set(['/srv/big.iso', '/srv/new.log']), done: new Set(['/srv/new.log']) }),
    );
    expect(rows.map((row) => row.download)).toEqual(['done', 'busy', 'idle', null]);
  });
});

describe('download state', () => {
  it.each<[string, TransferRecord[], string[], string]>([
    ['a queued download is busy', [transfer('/a', 'queued', 'download')], [], 'busy'],
    ['a running download is busy', [transfer('/a', 'active', 'download')], [], 'busy'],
    [
      'a download just finished is done, even while another runs',
      [transfer('/a', 'active', 'download')],
      ['/a'],
      'done',
    ],
    ['a failed download is idle again', [transfer('/a', 'error', 'download')], [], 'idle'],
    ['an upload of the same path is not a download', [transfer('/a', 'active', 'upload')], [], 'idle'],
    ['another file downloading leaves this one idle', [transfer('/b', 'active', 'download')], [], 'idle'],
  ])('%s', (_case, transfers, done, state) => {
    expect(downloadStateOf('/a', busyDownloads(transfers), new Set(done))).toBe(state);
  });
});

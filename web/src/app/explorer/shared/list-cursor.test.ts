import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { DirectoryListing, type ListingEntry, type StatResult } from '../../sessions/directory-listing';
import { installFakeHost } from '../../../testing/fake-host';
import { ListCursor } from './list-cursor';

const NAMES = ['a', 'b', 'c', 'd', 'e'];

class FixedListing extends DirectoryListing {
  protected async fetchEntries(): Promise<ListingEntry[]> {
    return NAMES.map((name) => ({ name, isDir: name === 'c', size: 1 }));
  }
  protected async makeDir(): Promise<void> {}
  protected async makeFile(): Promise<void> {}
  protected async removePath(): Promise<void> {}
  protected async renamePath(): Promise<void> {}
  async stat(): Promise<StatResult | undefined> {
    return undefined;
  }
}

async function listing(): Promise<FixedListing> {
  installFakeHost();
  const made = TestBed.runInInjectionContext(() => new FixedListing());
  await made.listDir('/srv');
  return made;
}

const selected = (from: DirectoryListing) => [...from.selection()].sort();

describe('ListCursor', () => {
  it('extends with shift row after row from a fixed anchor, in both directions', async () => {
    const from = await listing();
    const cursor = new ListCursor();
    from.selectOnly('b');
    cursor.set('b');
    for (let step = 0; step < 3; step++) cursor.move(from, 1, true);
    expect(selected(from)).toEqual(['b', 'c', 'd', 'e']);
    expect(from.focused()).toBe('b');
    for (let step = 0; step < 4; step++) cursor.move(from, -1, true);
    expect(selected(from)).toEqual(['a', 'b']);
  });

  it('moves alone without shift, starts at the first row, and names its entry for Enter', async () => {
    const from = await listing();
    const cursor = new ListCursor();
    expect(cursor.move(from, 1, false)).toBe('a');
    cursor.move(from, 1, false);
    cursor.move(from, 1, false);
    expect(selected(from)).toEqual(['c']);
    expect(cursor.entry(from)).toEqual({ name: 'c', isDir: true, size: 1 });
  });

  it('falls back to the anchor once its row is no longer listed', async () => {
    const from = await listing();
    const cursor = new ListCursor();
    from.selectOnly('a');
    cursor.set('d');
    from.filter.set('a');
    expect(cursor.current(from)).toBe('a');
  });
});

import { describe, expect, it } from 'vitest';
import type { SearchHit } from '../../core/commands';
import { groupHits } from './search-pane';

const hit = (path: string, line: number): SearchHit => ({ path, line, text: 't', isDir: false });

describe('content hits grouped by file', () => {
  it('groups consecutive hits of one path only', () => {
    const hits = [hit('/a', 1), hit('/a', 2), hit('/b', 1), hit('/a', 9)];
    expect(groupHits(hits).map((group) => [group.path, group.hits.map((h) => h.line)])).toEqual([
      ['/a', [1, 2]],
      ['/b', [1]],
      ['/a', [9]],
    ]);
    expect(groupHits([])).toEqual([]);
  });
});

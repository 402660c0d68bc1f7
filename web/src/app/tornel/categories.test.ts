import { describe, expect, it } from 'vitest';
import { categoryRenamePlan, isEmptyFolder, nameFault, scriptPathFor } from './categories';

const ROOT = '/home/ana/scripts';

describe('categories', () => {
  it.each<[string, string | null]>([
    ['backup', null],
    ['a/b', 'path'],
    ['..', 'reserved'],
    ['  ', 'empty'],
  ])('name %j', (name, fault) => {
    expect(nameFault(name)).toBe(fault);
  });

  it('puts a new script in its category with ".sh" once', () => {
    expect(scriptPathFor(ROOT + '/', '.', ' backup ')).toBe(`${ROOT}/backup.sh`);
    expect(scriptPathFor(ROOT, 'db', 'dump.sh')).toBe(`${ROOT}/db/dump.sh`);
  });

  it('moves every script under a renamed category, nested ones too, and nothing beside it', () => {
    const scripts = [
      `${ROOT}/db/a.sh`,
      `${ROOT}/db/old/b.sh`,
      `${ROOT}/db/old/x/c.sh`,
      `${ROOT}/dbx/d.sh`,
      `${ROOT}/e.sh`,
    ];
    expect(categoryRenamePlan(ROOT, 'db', 'base', scripts)).toEqual([
      [`${ROOT}/db/a.sh`, `${ROOT}/base/a.sh`],
      [`${ROOT}/db/old/b.sh`, `${ROOT}/base/old/b.sh`],
      [`${ROOT}/db/old/x/c.sh`, `${ROOT}/base/old/x/c.sh`],
    ]);
  });

  it.each<[string[], boolean]>([
    [[], true],
    [['.', '..'], true],
    [['.env'], false],
    [['notes.md'], false],
    [['sub'], false],
  ])('a folder listing %j is empty: %s', (names, empty) => {
    expect(isEmptyFolder(names.map((name) => ({ name, is_dir: name === 'sub', size: 0 })))).toBe(empty);
  });
});

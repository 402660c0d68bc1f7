import { describe, expect, it } from 'vitest';
import type { GitBranch, GitFile } from '../../core/git-records';
import { TestBed } from '@angular/core/testing';
import { I18nService } from '../../core/i18n/i18n.service';
import { chipTitle } from './git-chip';
import { gitMenuItems } from './git-menu';
import {
  ageOfSeconds,
  ageOfTime,
  canPublish,
  diffLines,
  fileGroups,
  groupAction,
  switchFor,
  type FileGroup,
} from './git-rows';
import { gitStatus } from './git-test-kit';
import { addGitTexts } from '../tools-texts';

// The chip and the menu draw with the git area's texts, which the chip adds when it is made.
const t = (key: string, params?: Record<string, unknown>) => {
  TestBed.runInInjectionContext(addGitTexts);
  return TestBed.inject(I18nService).t(key, params);
};

const file = (path: string, code: string, kind: string, more: Partial<GitFile> = {}): Partial<GitFile> => ({
  path,
  code,
  kind,
  staged: code[0] !== ' ' && code[0] !== '?',
  unstaged: code[1] !== ' ' && code[1] !== '?',
  ...more,
});

describe('file groups', () => {
  it('puts each file in its groups, in order, a file staged and changed since in both', () => {
    const groups = fileGroups(
      gitStatus('/r', [
        file('new.txt', '??', 'untracked'),
        file('both.txt', 'MM', 'modified'),
        file('clash.txt', 'UU', 'conflicted'),
        file('new name.txt', 'R ', 'renamed', { origPath: 'old.txt' }),
        file('dir/', '??', 'untracked'),
      ]).files,
    );
    expect(groups.map((group) => [group.name, group.rows.map((row) => `${row.letter} ${row.key}`)])).toEqual([
      ['conflicted', ['C work:clash.txt']],
      ['staged', ['M index:both.txt', 'R index:new name.txt']],
      ['modified', ['M work:both.txt']],
      ['untracked', ['U untracked:new.txt', 'U untracked:dir/']],
    ]);
    expect(groups[3].rows[1].folder).toBe(true);
  });

  const many = (n: number, kind: string, code: string): FileGroup =>
    fileGroups(
      gitStatus(
        '/r',
        Array.from({ length: n }, (_, i) => file(`f${i}`, code, kind)),
      ).files,
    )[0];

  it.each([
    [400, 'untracked', '??', 'stage'],
    [401, 'untracked', '??', 'stageUntracked'],
    [401, 'modified', ' M', 'stageTracked'],
    [401, 'modified', 'M ', 'unstageAll'],
    [3, 'modified', 'M ', 'unstage'],
  ])('%i %s files (%s) go as %s', (n, kind, code, expected) => {
    expect(groupAction(many(n, kind, code))?.kind).toBe(expected);
  });

  it('stages names with a tab or a line feed through the whole-tree kind, and unstages a rename with its old name', () => {
    const untracked = fileGroups(
      gitStatus('/r', [file('a\tb', '??', 'untracked'), file('c', '??', 'untracked')]).files,
    );
    expect(groupAction(untracked[0])).toEqual({ kind: 'stageUntracked' });
    const renamed = fileGroups(gitStatus('/r', [file('new', 'R ', 'renamed', { origPath: 'old' })]).files);
    expect(groupAction(renamed[0])).toEqual({ kind: 'unstage', paths: ['new', 'old'] });
    const conflicts = fileGroups(gitStatus('/r', [file('x', 'UU', 'conflicted')]).files);
    expect(groupAction(conflicts[0])).toBeNull();
  });
});

describe('diff lines', () => {
  it('skips the header, reads hunks, and stops at a file header until the next hunk', () => {
    const text = [
      'diff --git a/x b/x',
      '--- a/x',
      '+++ b/x',
      '@@ -1,2 +1,2 @@',
      ' keep',
      '-old',
      '+new',
      'diff --git a/y b/y',
      '--- a/y',
      '@@ -5 +5 @@',
      '+more',
      '',
    ].join('\n');
    expect(diffLines(text).map((line) => `${line.kind}:${line.text}`)).toEqual([
      'hunk:@@ -1,2 +1,2 @@',
      'ctx: keep',
      'del:-old',
      'add:+new',
      'hunk:@@ -5 +5 @@',
      'add:+more',
    ]);
    expect(diffLines('')).toEqual([]);
  });
});

describe('branch switches', () => {
  const branch = (name: string, more: Partial<GitBranch> = {}): GitBranch => ({
    name,
    remote: false,
    current: false,
    upstream: '',
    ahead: 0,
    behind: 0,
    gone: false,
    date: 0,
    ...more,
  });
  const all = [
    branch('main', { current: true, upstream: 'origin/main' }),
    branch('work', { upstream: 'origin/feature' }),
    branch('fix'),
    branch('origin/main', { remote: true }),
    branch('origin/feature', { remote: true }),
    branch('origin/fix', { remote: true }),
    branch('origin/new', { remote: true }),
  ];
  it.each([
    ['main', null],
    ['fix', { kind: 'switch', name: 'fix', remote: false }],
    ['origin/main', null],
    ['origin/feature', { kind: 'switch', name: 'work', remote: false }],
    ['origin/fix', { kind: 'switch', name: 'fix', remote: false }],
    ['origin/new', { kind: 'switch', name: 'origin/new', remote: true }],
  ])('%s', (name, expected) => {
    expect(
      switchFor(
        all.find((each) => each.name === name)!,
        all,
      ),
    ).toEqual(expected);
  });

  it('publishes only a branch with commits and no upstream', () => {
    expect(canPublish(gitStatus('/r', [], { upstream: '' }), 'HEAD détachée')).toBe(true);
    expect(canPublish(gitStatus('/r', [], { upstream: '', branch: 'HEAD détachée' }), 'HEAD détachée')).toBe(false);
    expect(canPublish(gitStatus('/r', [], { upstream: '', unborn: true }), 'HEAD détachée')).toBe(false);
    expect(canPublish(gitStatus('/r'), 'HEAD détachée')).toBe(false);
  });
});

describe('ages', () => {
  it.each([
    [0, 'now', 0],
    [59, 'now', 0],
    [60, 'minutes', 1],
    [3599, 'minutes', 59],
    [3600, 'hours', 1],
    [86399, 'hours', 23],
    [86400, 'days', 1],
  ])('%i s is %s %i', (seconds, key, n) => {
    expect(ageOfSeconds(seconds)).toEqual({ key, n });
  });

  it('never goes below zero for a time in the future', () => {
    expect(ageOfTime(2_000, 1_000_000)).toEqual({ key: 'now', n: 0 });
  });
});

describe('chip title and git menu', () => {
  it('joins every non-zero part of the status', () => {
    const status = gitStatus('/r', [file('a', ' M', 'modified')], {
      ahead: 2,
      behind: 1,
      modified: 1,
      conflicted: 3,
    });
    expect(chipTitle(status, t)).toBe(
      'main → origin/main · ↑2 à pousser · ↓1 à tirer · modifiés : 1 · en conflit : 3 · dernier commit : abc1234 first',
    );
    const clean = gitStatus('/r', [], { upstream: '', unborn: true, lastCommit: '' });
    expect(chipTitle(clean, t)).toBe('main · aucun commit · Rien à committer, le dépôt est propre.');
  });

  it('lists 30 of 35 files and says how many more, conflicts in danger style', () => {
    const files = Array.from({ length: 35 }, (_, i) =>
      file(`f${i}`, i === 0 ? 'UU' : ' M', i === 0 ? 'conflicted' : 'modified'),
    );
    const opened: string[] = [];
    const items = gitMenuItems(gitStatus('/r', files), { t, openWithHead: (path) => opened.push(path) });
    expect(items[0].label).toBe('abc1234 first');
    expect(items[1].divider).toBe(true);
    expect(items.slice(2, 32).map((item) => item.label)).toEqual(files.slice(0, 30).map((each) => each.path));
    expect(items[2].danger).toBe(true);
    expect(items.at(-1)?.label).toBe('et 5 autres…');
    items[3].action!();
    expect(opened).toEqual(['f1']);
    const none = gitMenuItems(gitStatus('/r', [], { lastCommit: '' }), { t, openWithHead: () => undefined });
    expect(none.map((item) => item.label)).toEqual(['main', '', 'Rien à valider']);
  });
});

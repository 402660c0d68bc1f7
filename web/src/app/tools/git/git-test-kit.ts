// Records for the git tests: a status with its defaults, files filled in from what a test gives.
import type { GitFile, GitStatus } from '../../core/git-records';

export function gitStatus(
  root: string,
  files: readonly Partial<GitFile>[] = [],
  extra: Partial<GitStatus> = {},
): GitStatus {
  return {
    root,
    branch: 'main',
    upstream: 'origin/main',
    ahead: 0,
    behind: 0,
    staged: 0,
    modified: 0,
    untracked: 0,
    conflicted: 0,
    unborn: false,
    fetchedAgo: null,
    branchCount: 0,
    lastCommit: 'abc1234 first',
    files: files.map((file) => ({
      path: 'a.txt',
      code: ' M',
      kind: 'modified',
      staged: false,
      unstaged: true,
      indexLines: null,
      workLines: null,
      origPath: null,
      ...file,
    })),
    ...extra,
  };
}

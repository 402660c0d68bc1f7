// The records the server's git commands answer, as the page reads them.

/** Lines a change adds and removes; a binary file has no line counts. */
export interface GitLines {
  readonly added: number;
  readonly removed: number;
  readonly binary: boolean;
}

export interface GitFile {
  /** Relative to the work tree's top; folders end with "/". */
  readonly path: string;
  /** The two status letters. */
  readonly code: string;
  readonly kind: string;
  readonly staged: boolean;
  readonly unstaged: boolean;
  readonly indexLines: GitLines | null;
  readonly workLines: GitLines | null;
  /** The former path of a rename. */
  readonly origPath: string | null;
}

export interface GitStatus {
  readonly root: string;
  readonly branch: string;
  /** Empty when the branch follows no remote branch. */
  readonly upstream: string;
  readonly ahead: number;
  readonly behind: number;
  readonly staged: number;
  readonly modified: number;
  readonly untracked: number;
  readonly conflicted: number;
  readonly unborn: boolean;
  readonly fetchedAgo: number | null;
  readonly branchCount: number;
  readonly lastCommit: string;
  readonly files: readonly GitFile[];
}

export interface GitBranch {
  readonly name: string;
  readonly remote: boolean;
  readonly current: boolean;
  /** Empty when the branch follows no remote branch. */
  readonly upstream: string;
  readonly ahead: number;
  readonly behind: number;
  readonly gone: boolean;
  /** Committer time, Unix seconds. */
  readonly date: number;
}

export interface GitLogCommit {
  readonly hash: string;
  readonly short: string;
  readonly subject: string;
  readonly author: string;
  readonly date: number;
  readonly refs: string;
  /** Not yet on the upstream (or on any remote without one). */
  readonly local: boolean;
}

export interface GitLogPage {
  readonly commits: readonly GitLogCommit[];
  readonly more: boolean;
}

export interface GitCommitDetail {
  readonly author: string;
  readonly email: string;
  readonly date: number;
  readonly message: string;
  readonly files: readonly { readonly path: string; readonly lines: GitLines }[];
}

export interface GitFileDiff {
  readonly text: string;
  readonly truncated: boolean;
}

export type GitDiffSide = 'index' | 'work' | 'untracked';

export type GitAction =
  | { readonly kind: 'stage' | 'unstage' | 'discard'; readonly paths: readonly string[] }
  | {
      readonly kind: 'stageAll' | 'unstageAll' | 'stageTracked' | 'stageUntracked' | 'push' | 'pull' | 'fetch';
    }
  | { readonly kind: 'commit'; readonly message: string; readonly amend: boolean }
  | { readonly kind: 'switch'; readonly name: string; readonly remote: boolean }
  | { readonly kind: 'createBranch' | 'deleteBranch'; readonly name: string };

export type GitActionKind = GitAction['kind'];

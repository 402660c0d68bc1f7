// What the git panel and menu draw from the watcher's records: file rows by group, group actions, diff lines,
// branch switches and ages. Pure functions.
import type { GitAction, GitBranch, GitDiffSide, GitFile, GitLines, GitStatus } from '../../core/git-records';

/** Above this many paths a group acts on the whole tree instead of a list. */
export const GROUP_PATH_LIMIT = 400;
/** Files the git menu lists at most. */
export const MENU_FILES = 30;

export type GroupName = 'conflicted' | 'staged' | 'modified' | 'untracked';

export interface FileRow {
  readonly file: GitFile;
  readonly side: GitDiffSide;
  readonly letter: string;
  readonly lines: GitLines | null;
  readonly key: string;
  readonly folder: boolean;
}

export interface FileGroup {
  readonly name: GroupName;
  readonly rows: readonly FileRow[];
}

function row(file: GitFile, side: GitDiffSide, letter: string, lines: GitLines | null): FileRow {
  return { file, side, letter, lines, key: `${side}:${file.path}`, folder: file.path.endsWith('/') };
}

/** The non-empty groups in their order; a file both staged and changed since is in both. */
export function fileGroups(files: readonly GitFile[]): FileGroup[] {
  const groups: Record<GroupName, FileRow[]> = { conflicted: [], staged: [], modified: [], untracked: [] };
  for (const file of files) {
    if (file.kind === 'conflicted') groups.conflicted.push(row(file, 'work', 'C', file.workLines));
    else if (file.kind === 'untracked') groups.untracked.push(row(file, 'untracked', 'U', file.workLines));
    else {
      if (file.staged) groups.staged.push(row(file, 'index', file.code.charAt(0), file.indexLines));
      if (file.unstaged) groups.modified.push(row(file, 'work', file.code.charAt(1), file.workLines));
    }
  }
  return (['conflicted', 'staged', 'modified', 'untracked'] as const)
    .filter((name) => groups[name].length > 0)
    .map((name) => ({ name, rows: groups[name] }));
}

/** A path git takes on its own only through the whole-tree actions (a tab or a line feed in its name). */
export function awkwardPath(path: string): boolean {
  return /[\t\n]/.test(path);
}

/** The paths a row's box moves: unstaging a rename takes its former path along. */
export function rowPaths(row: FileRow): string[] {
  return row.side === 'index' && row.file.origPath ? [row.file.path, row.file.origPath] : [row.file.path];
}

/**
 * The group button's action: a list when small enough and every name can be listed, else the whole-tree kind of
 * that group.
 */
export function groupAction(group: FileGroup): GitAction | null {
  if (group.name === 'conflicted') return null;
  const paths = group.rows.flatMap(rowPaths);
  const listable = paths.length <= GROUP_PATH_LIMIT && !paths.some(awkwardPath);
  if (group.name === 'staged') return listable ? { kind: 'unstage', paths } : { kind: 'unstageAll' };
  if (listable) return { kind: 'stage', paths };
  return group.name === 'untracked' ? { kind: 'stageUntracked' } : { kind: 'stageTracked' };
}

export type DiffLineKind = 'hunk' | 'add' | 'del' | 'ctx';

export interface DiffLine {
  readonly kind: DiffLineKind;
  readonly text: string;
}

/** The lines from the first hunk on; a file header stops the listing until the next hunk. */
export function diffLines(text: string): DiffLine[] {
  const lines: DiffLine[] = [];
  let listing = false;
  for (const line of text.split('\n')) {
    if (line.startsWith('@@')) {
      listing = true;
      lines.push({ kind: 'hunk', text: line });
    } else if (line.startsWith('diff --git')) listing = false;
    else if (!listing) continue;
    else if (line.startsWith('+')) lines.push({ kind: 'add', text: line });
    else if (line.startsWith('-')) lines.push({ kind: 'del', text: line });
    else lines.push({ kind: 'ctx', text: line });
  }
  // The text's last line end leaves an empty line that is no context.
  if (lines.at(-1)?.kind === 'ctx' && lines.at(-1)?.text === '') lines.pop();
  return lines;
}

/** The switch that takes the user onto a branch, or null for the current one. */
export function switchFor(branch: GitBranch, all: readonly GitBranch[]): GitAction | null {
  if (branch.current) return null;
  if (!branch.remote) return { kind: 'switch', name: branch.name, remote: false };
  const locals = all.filter((other) => !other.remote);
  const tracking = locals.find((local) => local.upstream === branch.name);
  if (tracking) return tracking.current ? null : { kind: 'switch', name: tracking.name, remote: false };
  const short = branch.name.slice(branch.name.indexOf('/') + 1);
  const same = locals.find((local) => local.name === short);
  if (same) return same.current ? null : { kind: 'switch', name: same.name, remote: false };
  return { kind: 'switch', name: branch.name, remote: true };
}

/** What makes the branch list and the log stale. */
export function fingerprint(status: GitStatus | null, remoteMoved: number): string {
  if (!status) return '';
  return JSON.stringify([
    status.root,
    status.branch,
    status.lastCommit,
    status.ahead,
    status.behind,
    status.branchCount,
    status.upstream,
    remoteMoved,
  ]);
}

/** A branch that can be published: it has commits, no upstream, and is a branch. */
export function canPublish(status: GitStatus | null, detached: string): boolean {
  return status !== null && status.upstream === '' && !status.unborn && status.branch !== detached;
}

export interface Age {
  readonly key: 'now' | 'minutes' | 'hours' | 'days';
  readonly n: number;
}

export function ageOfSeconds(seconds: number): Age {
  const s = Math.max(0, Math.floor(seconds));
  if (s < 60) return { key: 'now', n: 0 };
  if (s < 3600) return { key: 'minutes', n: Math.floor(s / 60) };
  if (s < 86400) return { key: 'hours', n: Math.floor(s / 3600) };
  return { key: 'days', n: Math.floor(s / 86400) };
}

/** The age of a Unix time, never below zero. */
export function ageOfTime(unixSeconds: number, nowMs: number): Age {
  return ageOfSeconds(nowMs / 1000 - unixSeconds);
}

/** The last component of a path (a folder keeps its "/"), and what comes before it. */
export function splitPath(path: string): { name: string; folder: string } {
  const trimmed = path.endsWith('/') ? path.slice(0, -1) : path;
  const cut = trimmed.lastIndexOf('/');
  const name = path.slice(cut + 1);
  return { name, folder: cut < 0 ? '' : trimmed.slice(0, cut) };
}

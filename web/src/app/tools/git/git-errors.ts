// A failed git action's text: its code before the separator, git's own lines after it.
import type { GitStatus } from '../../core/git-records';

export const GIT_SEPARATOR = '@@@VELMAR-GIT@@@';
export const NO_GIT_MARKER = 'VELMAR_NO_GIT';

const CODE_KEYS: Readonly<Record<string, string>> = {
  VELMAR_GIT_AUTH: 'auth',
  VELMAR_GIT_IDENTITY: 'identity',
  VELMAR_GIT_REJECTED: 'rejected',
  VELMAR_GIT_DIVERGED: 'diverged',
  VELMAR_GIT_OVERWRITE: 'overwrite',
  VELMAR_GIT_NO_UPSTREAM: 'noUpstream',
  VELMAR_GIT_NO_REMOTE: 'noRemote',
  VELMAR_GIT_NOTHING: 'nothing',
};

export interface GitFailure {
  /** The dictionary key of the message, under `git.errors`; null when git gave no answer of its own. */
  readonly key: string | null;
  readonly detail: string;
}

/**
 * Only git's own failures carry the separator; an unknown code reads as git having refused. A text without it (a
 * refused argument, a time-out, a lost connection) is the server's own sentence, kept as the detail.
 */
export function decodeGitFailure(text: string): GitFailure {
  const cut = text.indexOf(GIT_SEPARATOR);
  if (cut < 0) return { key: null, detail: text.trim() };
  const code = text.slice(0, cut);
  const detail = text.slice(cut + GIT_SEPARATOR.length);
  return { key: `git.errors.${CODE_KEYS[code.trim()] ?? 'failed'}`, detail: detail.trim() };
}

/** `path` is the work tree's top folder or lies under it. */
export function inside(root: string, path: string): boolean {
  if (path === root) return true;
  return path.startsWith(root.endsWith('/') ? root : `${root}/`);
}

/** The status whose work tree holds `path`, among those given. */
export function statusHolding(path: string, ...statuses: (GitStatus | null | undefined)[]): GitStatus | null {
  return statuses.find((status) => status != null && inside(status.root, path)) ?? null;
}

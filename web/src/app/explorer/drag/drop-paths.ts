// How drop folders are named and compared: paths of the local disk or of a server, "/" separated.
import { childPath } from '../../core/child-path';

/** The path without a trailing "/", the root staying "/". */
export function barePath(path: string): string {
  const trimmed = path.replace(/\/+$/, '');
  return trimmed === '' && path.startsWith('/') ? '/' : trimmed;
}

export function sameFolder(a: string, b: string): boolean {
  return barePath(a) === barePath(b);
}

/** The last segment of a folder, or "/" for the root. */
export function folderName(path: string): string {
  const bare = barePath(path);
  const name = bare.slice(bare.lastIndexOf('/') + 1);
  return name === '' ? '/' : name;
}

/** Whether a folder named `name` in `fromDir` would land in itself or below itself when dropped into `dir`. */
export function landsInItself(fromDir: string, name: string, dir: string): boolean {
  const own = barePath(childPath(fromDir, name));
  const into = barePath(dir);
  return into === own || into.startsWith(`${own}/`);
}

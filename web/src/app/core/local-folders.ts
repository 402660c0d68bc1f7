// What the settings and the connect page ask of this computer's folders.
import { call } from './commands';

/** The user's home folder, as the back end reports it. */
export function localHomeDir(): Promise<string> {
  return call('local_home_dir');
}

/** True when the path names an existing folder; a failed look-up is no folder. */
export async function isLocalFolder(path: string): Promise<boolean> {
  try {
    const stat = await call('local_stat', { path });
    return stat?.exists === true && stat.isDir === true;
  } catch {
    return false;
  }
}

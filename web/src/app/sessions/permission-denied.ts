// Whether a failed write was refused for lack of rights, the only failure worth retrying through sudo. The back end
// says so with a code of its own wrapped around its whole text (an SFTP "Permission denied" status, or a server tool
// that ended with EACCES or EPERM); words in the text are never read, since paths are the user's own and
// "/srv/permission-denied" must not count.
import { DENIAL_CODE, rawText } from '../core/errors';

const CODED = /^VELMAR_ERR:([a-z_]+)(?:\u001f[\s\S]*)?$/;

export function isPermissionDenied(error: unknown): boolean {
  return CODED.exec(rawText(error))?.[1] === DENIAL_CODE;
}

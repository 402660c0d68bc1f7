// Whether a failed write was refused for lack of rights, the only failure worth retrying through sudo. The decision
// rests on what the server said, never on loose words: a coded failure's detail is "<path> : <SFTP error>", and the
// path is the user's own text, so "/srv/permission-denied" or "/home/denied" must not count.

// The SFTP status name of a refusal ("Permission denied: <server message>"), at the start of a " : " segment.
const DENIAL_STATUS = 'Permission denied';
// A future back end may say it with a code of its own.
const DENIAL_CODES: ReadonlySet<string> = new Set(['permission_denied']);
const CODED = /^VELMAR_ERR:([a-z_]+)(?:\u001f([\s\S]*))?$/;

function textOf(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

export function isPermissionDenied(error: unknown): boolean {
  const text = textOf(error);
  const coded = CODED.exec(text);
  if (coded && DENIAL_CODES.has(coded[1])) return true;
  const detail = coded ? (coded[2] ?? '') : text;
  // Paths begin with "/" (or "~"), so no segment that starts with the status name can be the start of one.
  return detail.split(' : ').some((segment) => segment.startsWith(DENIAL_STATUS));
}

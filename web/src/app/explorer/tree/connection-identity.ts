// Who and where a connection is, read back from its id ("root@host:2222#3", "ftp://user@host:21#4"), and the
// texts built from it for the copy menu: "user@host:/path" and a ready-to-paste scp line.

export interface ConnectionIdentity {
  readonly user: string;
  readonly host: string;
  readonly port: number;
}

export const SSH_PORT = 22;

/** The identity in the id, or null when the id does not hold one. */
export function connectionIdentity(connectionId: string): ConnectionIdentity | null {
  const hash = connectionId.indexOf('#');
  const key = (hash < 0 ? connectionId : connectionId.slice(0, hash)).replace(/^[a-z]+:\/\//, '');
  const at = key.lastIndexOf('@');
  if (at <= 0) return null;
  const user = key.slice(0, at);
  const place = key.slice(at + 1);
  const colon = place.lastIndexOf(':');
  const host = colon < 0 ? place : place.slice(0, colon);
  const portText = colon < 0 ? '' : place.slice(colon + 1);
  if (host === '') return null;
  if (portText === '') return { user, host, port: SSH_PORT };
  if (!/^\d{1,5}$/.test(portText)) return null;
  const port = Number(portText);
  return port >= 1 && port <= 65535 ? { user, host, port } : null;
}

/** One "user@host:path" a line. */
export function remotePathLines(identity: ConnectionIdentity, paths: readonly string[]): string {
  return paths.map((path) => `${identity.user}@${identity.host}:${path}`).join('\n');
}

/** A path in single quotes for a POSIX shell: an embedded quote closes, escapes and reopens. */
export function shellQuoted(text: string): string {
  return `'${text.replaceAll("'", "'\\''")}'`;
}

/** "scp [-P port] user@host:'path' … ." — the paths copied into the current folder. */
export function scpLine(identity: ConnectionIdentity, paths: readonly string[]): string {
  const port = identity.port === SSH_PORT ? '' : `-P ${identity.port} `;
  const sources = paths.map((path) => `${identity.user}@${identity.host}:${shellQuoted(path)}`).join(' ');
  return `scp ${port}${sources} .`;
}

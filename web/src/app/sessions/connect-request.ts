// What a screen asks the connection flow for, and the id that lets the user cancel the attempt in flight.
export type Protocol = 'sftp' | 'ftp' | 'ftps';

export interface ConnectRequest {
  protocol?: Protocol | null;
  host: string;
  port: number;
  user: string;
  keyPath?: string | null;
  keyPassphrase?: string | null;
  password?: string | null;
  authMethod?: 'key' | 'password' | null;
  profileId?: string | null;
  environment?: string | null;
  protection?: string | null;
  anchor?: string | null;
}

/** "connect-" + the time in milliseconds + "-" + up to six base-36 characters of a random fraction. */
export function makeAttemptId(now = Date.now(), random = Math.random()): string {
  const digits = random.toString(36).split('.')[1] ?? '';
  return `connect-${now}-${digits.slice(0, 6)}`;
}

export function asProtocol(value: unknown): Protocol {
  return value === 'ftp' || value === 'ftps' ? value : 'sftp';
}

/** The server part of a connection id: the text before its first "#". */
export function serverKey(connectionId: string): string {
  const hash = connectionId.indexOf('#');
  return hash < 0 ? connectionId : connectionId.slice(0, hash);
}

// What a tab remembers of its connection across a reload of the page, in the view's session storage. Storage
// failures are ignored: the tab then simply comes back disconnected.
export interface SessionSnapshot {
  id: string;
  protocol: string;
  host: string;
  environment: string | null;
  protection: string | null;
  profileId: string | null;
  connectedAt: number;
  path: string;
}

export const TABS_KEY = 'velmar:tabs';
export const FIRST_SESSION_KEY = 'velmar:session';

/** "velmar:session" for "s1", "velmar:session#s<n>" for the others. */
export function snapshotKey(sessionId: string): string {
  return sessionId === 's1' ? FIRST_SESSION_KEY : `${FIRST_SESSION_KEY}#${sessionId}`;
}

function storage(): Storage | null {
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
}

export function readSession(key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeSession(key: string, value: string): void {
  try {
    storage()?.setItem(key, value);
  } catch {
    // Not kept: the tab will not come back after a reload.
  }
}

export function removeSession(key: string): void {
  try {
    storage()?.removeItem(key);
  } catch {
    // Nothing to do.
  }
}

/** Every key of the view's session storage. */
export function sessionKeys(): string[] {
  const store = storage();
  if (!store) return [];
  try {
    return Array.from({ length: store.length }, (_, index) => store.key(index)).filter(
      (key): key is string => key !== null,
    );
  } catch {
    return [];
  }
}

export function readSnapshot(sessionId: string): SessionSnapshot | null {
  const text = readSession(snapshotKey(sessionId));
  if (text === null) return null;
  try {
    const value = JSON.parse(text) as Partial<SessionSnapshot> | null;
    if (!value || typeof value.id !== 'string' || typeof value.protocol !== 'string') return null;
    return {
      id: value.id,
      protocol: value.protocol,
      host: typeof value.host === 'string' ? value.host : '',
      environment: typeof value.environment === 'string' ? value.environment : null,
      protection: typeof value.protection === 'string' ? value.protection : null,
      profileId: typeof value.profileId === 'string' ? value.profileId : null,
      connectedAt: typeof value.connectedAt === 'number' ? value.connectedAt : 0,
      path: typeof value.path === 'string' && value.path.startsWith('/') ? value.path : '/',
    };
  } catch {
    return null;
  }
}

export function writeSnapshot(sessionId: string, snapshot: SessionSnapshot): void {
  writeSession(snapshotKey(sessionId), JSON.stringify(snapshot));
}

export function forgetSnapshot(sessionId: string): void {
  removeSession(snapshotKey(sessionId));
}
